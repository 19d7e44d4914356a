# Commander Control for either side, left with Escape on the Leader Selection
# Dialog: the A/I menu shows the modes as before.

start_game || return 0
main_window

open_ai_menu ai-menu-before
xdotool key Escape
for item in 52 142; do
  open_ai_menu ai-menu-open
  xdotool mousemove 450 "$item" click 1
  leaders=$(timeout 10 xdotool search --sync --onlyvisible --name "^Leader Selection Dialog$" | head -1) || true
  if [ -z "$leaders" ]; then
    check "the Leader Selection Dialog shows" false
    continue
  fi
  xdotool windowactivate --sync "$leaders" key Escape
  poll 50 bash -c "! xdotool search --onlyvisible --name '^Leader Selection Dialog$' >/dev/null 2>&1" || true
done
grab 9-after-escape
activate
open_ai_menu ai-menu-after
check "Escape on the Leader Selection Dialog leaves the A/I modes" same ai-menu-before ai-menu-after
xdotool key Escape

end_game
