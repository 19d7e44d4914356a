# The player's journey on the map, checked by what the screen shows: a click on a
# hex changes the hex panel and the status bar; a unit selected in the panel, a
# click on another own hex and a right click on its neighbour move the unit the
# panel shows selected there.

start_demo || return 0

# Two stacks of the side to move, by Next Stack twice; Previous Stack goes back to
# the first, whose first unit is then selected in the panel.
key_to_panel n
probe; first="$cc,$cr"
key_to_panel n
probe; second_c=$cc second_r=$cr
key_to_panel p
probe
grab 6-first-stack
echo "window-check: stacks $first and $second_c,$second_r, back at $cc,$cr"
piece panel-before panel
xdotool mousemove "$((box1[2] + 45))" "$((box1[3] + 45))" click 1
poll 30 changed_from panel-before panel-selected panel || true
piece coordinates-before coordinates
piece panel-selected panel
# A click on the other stack: the panel and the coordinates show it.
at "$second_c" "$second_r"
n=$(gestures select)
xdotool mousemove "$hx" "$hy" click 1
wait_gestures select $((n + 1))
check "a click shows its hex in the panel" poll 50 changed_from panel-selected panel-clicked panel
check "a click shows its hex's coordinates" poll 50 changed_from coordinates-before coordinates-clicked coordinates
grab 7-clicked-stack
# Its first unit selected in the panel, a right click on a neighbour: that unit
# moves, and the panel shows it selected at the neighbour.
piece panel-second panel
xdotool mousemove "$((box1[2] + 45))" "$((box1[3] + 45))" click 1
poll 30 changed_from panel-second panel-second-selected panel || true
piece unit-selected box1
piece coordinates-second coordinates
moved=""
for d in "0 -$rowh" "$pitch -$((rowh / 2))" "$pitch $((rowh / 2))" "0 $rowh" "-$pitch $((rowh / 2))" "-$pitch -$((rowh / 2))"; do
  read -r dx dy <<<"$d"
  xdotool mousemove $((hx + dx)) $((hy + dy)) click 3
  if poll 20 changed_from coordinates-second coordinates-moved coordinates; then
    moved=yes
    break
  fi
done
grab 8-moved
check "a right click on a neighbour moves the selected unit" [ -n "$moved" ]
unit_moved() { [ -n "$moved" ] && poll 20 unchanged_from unit-selected unit-moved box1; }
check "the unit that moved is the one shown selected" unit_moved

end_game
