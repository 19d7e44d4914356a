# Info > Find makes the found hex's coordinates show in the status bar as a click
# on that hex does: Find for a leader on the map, from another hex with a unit
# selected there, and the status bar's hex pane shows what a click on the found hex
# shows there, and no longer the hex current before. In the dialog Return in the
# field runs the search (the default button) and leaves the dialog open; Tab from
# the field goes to OK, which then shows that it has the focus and takes Return.

start_demo || return 0
select_first_stack

# dialog_buttons NAME DIALOG: the band of the dialog's inside that holds its row of
# buttons (below the search field), kept as NAME.png; its parts where OK and
# Search stand (the first and second quarter), as NAME-ok.png and NAME-search.png.
dialog_buttons() {
  local WIDTH HEIGHT rows
  import -window "$2" "$out/$1-whole.png"
  eval "$(convert "$out/$1-whole.png" -format 'WIDTH=%w HEIGHT=%h' info:)"
  rows=$((HEIGHT * 12 / 100))
  convert "$out/$1-whole.png" -crop "${WIDTH}x$rows+0+$((HEIGHT * 85 / 100))" +repage "$out/$1.png"
  convert "$out/$1.png" -crop "$((WIDTH * 22 / 100))x$rows+0+0" +repage "$out/$1-ok.png"
  convert "$out/$1.png" -crop "$((WIDTH * 20 / 100))x$rows+$((WIDTH * 27 / 100))+0" +repage "$out/$1-search.png"
}
# tabbed_to_ok DIALOG: OK and Search are both drawn otherwise than before Tab: the
# focused OK as the default, Search no longer so.
tabbed_to_ok() {
  dialog_buttons find-buttons-tab "$1"
  ! same find-buttons-field-ok find-buttons-tab-ok && ! same find-buttons-field-search find-buttons-tab-search
}
find_leader() {
  activate
  xdotool key alt+backslash
  local dialog
  dialog=$(timeout 10 xdotool search --sync --onlyvisible --name "^Find Unit Dialog$" | head -1) || return 1
  xdotool windowactivate --sync "$dialog"
  poll 50 has_focus "$dialog" || true
  xdotool type --delay 20 "$1"
  xdotool key Return
  check "Find: Return in the field searches and leaves the dialog open" never shut "^Find Unit Dialog$"
  dialog_buttons find-buttons-field "$dialog"
  xdotool key Tab
  check "Find: OK, which Tab gave the focus, is drawn as the default, Search no longer" \
    poll 30 tabbed_to_ok "$dialog"
  import -window "$dialog" "$out/find-ok-focused.png"
  xdotool key Return
  poll 50 shut "^Find Unit Dialog$"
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
