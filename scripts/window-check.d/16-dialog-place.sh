# The Parameter Data Dialog (F3), moved and closed, opens again where it was left.

start_game || return 0
main_window

dialog_at() {
  local id
  id=$(xdotool search --onlyvisible --name "^Parameter Data Dialog$" | head -1) || return 1
  [ -n "$id" ] && xdotool getwindowgeometry "$id" | sed -n 's/ *Position: \([0-9,]*\).*/\1/p'
}
dialog_is_at() { [ "$(dialog_at)" = "$1" ]; }
activate
xdotool key F3
params=$(timeout 10 xdotool search --sync --onlyvisible --name "^Parameter Data Dialog$" | head -1) || true
if [ -n "$params" ]; then
  xdotool windowmove --sync "$params" 500 300
  left_at=$(dialog_at)
  xdotool windowactivate --sync "$params" key Return
  poll 50 bash -c "! xdotool search --onlyvisible --name '^Parameter Data Dialog$' >/dev/null 2>&1" || true
  for round in 1 2; do
    activate
    xdotool key F3
    check "a dialog opens again where it was left ($round)" poll 50 dialog_is_at "$left_at"
    params=$(xdotool search --onlyvisible --name "^Parameter Data Dialog$" | head -1) || true
    [ -n "$params" ] && xdotool windowactivate --sync "$params" key Return
    poll 50 bash -c "! xdotool search --onlyvisible --name '^Parameter Data Dialog$' >/dev/null 2>&1" || true
  done
else
  check "the parameter data dialog shows" false
fi

end_game
