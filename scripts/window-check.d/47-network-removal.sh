# Remove From Map in a network battle is recorded on the other machine too.
#
# The host chooses Direct-Play Host and the demo in the start-up's File Selection
# Dialog; a second game window, in a copy of the game folder, calls it ("-c",
# 127.0.0.1) for the other side and starts the battle with its key: it commands
# the Confederates, who move first. The caller finds his Division Supply Train
# (Info > Find), which stands on the map's top edge, and removes it (Ctrl+X, Yes
# in the Remove Dialog). The host's Info > Removed Units lists nothing before the
# removal and lists the train after it, as the caller's does.
caller=""
holds_battle() { [ -n "$(of_pid "$1" "^$main_title\$")" ]; }
# removed_list PID NAME: the process's Info > Removed Units dialog opened on its main
# window (Alt+R), kept as NAME.png, and closed again. False when it never showed.
removed_list() {
  local main before dialog title
  main=$(of_pid "$1" "^$main_title\$")
  [ -n "$main" ] || return 1
  # The process's windows up now (its chat window among them): the dialog is the new one.
  before=$(xdotool search --all --onlyvisible --pid "$1" --name '.' 2>/dev/null | sort)
  xdotool windowactivate --sync "$main"
  poll 50 has_focus "$main" || true
  xdotool key alt+r
  dialog=""
  for _ in $(seq 100); do
    dialog=$(comm -13 <(echo "$before") <(xdotool search --all --onlyvisible --pid "$1" --name '.' 2>/dev/null | sort) |
      head -1)
    [ -n "$dialog" ] && break
    sleep 0.1
  done
  [ -n "$dialog" ] || return 1
  title=$(xdotool getwindowname "$dialog")
  echo "window-check: $2: the dialog \"$title\""
  xdotool windowactivate --sync "$dialog"
  poll 50 has_focus "$dialog" || true
  import -window "$dialog" "$out/$2.png"
  xdotool key Escape
  poll 50 bash -c "! xdotool search --all --onlyvisible --pid $1 --name '^$title\$' >/dev/null 2>&1" || true
}
if host_from_selection "network removal"; then
  caller_dials
  box_keys "Key Dialog" ctrl+a
  xdotool type vicksburg
  xdotool key Return
  box_keys "New Scenario Dialog" Return
  check "network removal: the caller's key starts the host's battle" poll 300 holds_battle "$kdx"
  check "network removal: the caller holds the battle" poll 300 holds_battle "$caller"
  for _ in 1 2; do
    box=$(find_window 100 --name "^Phase Box$") || true
    [ -n "$box" ] && xdotool windowactivate --sync "$box" key Return
    poll 30 shut "^Phase Box$" || true
  done
  host_main=$(of_pid "$kdx" "^$main_title\$")
  caller_main=$(of_pid "$caller" "^$main_title\$")
  [ -n "$host_main" ] && xdotool windowmove --sync "$host_main" 0 0 windowsize --sync "$host_main" 1200 800
  [ -n "$caller_main" ] && xdotool windowmove --sync "$caller_main" 0 0 windowsize --sync "$caller_main" 1200 800
  check "network removal: the host's Removed Units opens" removed_list "$kdx" removed-1-host-before
  # The caller finds his train and removes it.
  window=$caller_main
  activate
  poll 50 has_focus "$window" || true
  xdotool key alt+backslash
  find=$(find_window 100 --name "^Find Unit Dialog$") || true
  check "network removal: the caller's Find Unit Dialog opens" [ -n "$find" ]
  if [ -n "$find" ]; then
    xdotool windowactivate --sync "$find"
    poll 50 has_focus "$find" || true
    xdotool type --delay 20 "Division Supply Train"
    xdotool key Tab Return
    poll 50 shut "^Find Unit Dialog$" || true
  fi
  activate
  grab removed-2-caller-found-the-train
  xdotool key ctrl+x
  box_keys "Remove Dialog" Return
  grab removed-3-caller-removed-it
  check "network removal: the caller's Removed Units opens" removed_list "$caller" removed-4-caller-after
  differs() { ! same "$1" "$2"; }
  check "network removal: the caller lists the train" differs removed-1-host-before removed-4-caller-after
  # The host lists it too, once the removal has come.
  host_lists() { removed_list "$kdx" removed-5-host-after && differs removed-1-host-before removed-5-host-after; }
  check "network removal: the host lists the train the caller removed" poll 30 host_lists
  check "network removal: the host's list is the caller's" same removed-4-caller-after removed-5-host-after
fi
stop "$caller"
caller=""
quit_run "network removal run"
