# Info > Find makes the found hex's coordinates show in the status bar as a click
# on that hex does: Find for a leader on the map, from another hex with a unit
# selected there, and the status bar's hex pane shows what a click on the found hex
# shows there, and no longer the hex current before.

start_demo || return 0
select_first_stack

find_leader() {
  activate
  xdotool key alt+backslash
  local dialog
  dialog=$(timeout 10 xdotool search --sync --onlyvisible --name "^Find Unit Dialog$" | head -1) || return 1
  xdotool windowactivate --sync "$dialog"
  poll 50 has_focus "$dialog" || true
  xdotool type --delay 20 "$1"
  # Return runs the search (the default button); Tab from the field goes to OK,
  # which the space bar presses.
  xdotool key Return
  xdotool key Tab space
  poll 50 bash -c "! xdotool search --onlyvisible --name '^Find Unit Dialog$' >/dev/null 2>&1"
}
activate
piece find-coordinates-before coordinates
if find_leader "Brig. Gen. Silas Kettridge"; then
  check "Find shows the found hex in the status bar" poll 50 changed_from find-coordinates-before find-coordinates coordinates
  grab 12-found
  # The found hex (13, 12) clicked on the map: the pane reads the same.
  activate
  probe
  echo "window-check: Find made $cc,$cr current"
  piece find-coordinates coordinates
  at 13 12
  xdotool mousemove "$hx" "$hy" click 1
  check "the pane after Find reads as a click on the found hex" poll 50 unchanged_from find-coordinates find-clicked coordinates
else
  check "the Find Unit Dialog shows and closes" false
fi

end_game
