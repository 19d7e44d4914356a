# The map's gestures, each checked by the DEBUG line the view writes in the engine
# log: a click, a drag to another hex, Shift+press and move (the range readout),
# Ctrl+Space with moves (Roaming Mode) and Alt+right click.

start_game || return 0
main_window

xdotool mousemove $x0 $y0 click 1
wait_gestures select 1; grab 1-click
expect "a click selects" select 1

# A drag: the press selects its hex and the release on another hex drops there.
# The view needs no pause between the two; it reads only where they happen.
xdotool mousemove $((x0 + 120)) $((y0 + 60)) mousedown 1
wait_gestures select 2
xdotool mousemove $((x0 + 240)) $((y0 + 60)) mouseup 1
wait_gestures drop 1; grab 2-drag
expect "a drag drops" drop 1
expect "the drag's press selects" select 2

# Shift+press and move: the range readout shows on the map, and the release takes
# it away, the map as before; the view handles the release in one go, so once the
# map is back, a selection or drop it made would be in the log.
piece map-before-range view
xdotool mousemove $((x0 - 100)) $((y0 + 120)) keydown shift mousedown 1
poll 30 changed_from map-before-range map-range-pressed view || true
xdotool mousemove $((x0 + 60)) $((y0 + 180))
poll 30 changed_from map-range-pressed map-range-moved view || true
grab 3-range
xdotool mouseup 1 keyup shift
poll 30 unchanged_from map-before-range map-range-released view || true
expect "the range readout selects nothing" select 2
expect "the range readout drops nothing" drop 1

# Ctrl+Space: Roaming Mode, each hex the pointer enters selected; the X server
# hands the key and the moves over in the order they were made.
xdotool mousemove $((x0 + 30)) $((y0 - 90)) key ctrl+space
xdotool mousemove $((x0 + 150)) $((y0 - 90))
wait_gestures select 3
xdotool mousemove $((x0 + 150)) $((y0 + 30))
wait_gestures select 4; grab 4-roaming
expect "roaming follows the pointer" select 4
# A click ends it: the way to the next point selects nothing.
xdotool click 1

xdotool mousemove $((x0 + 200)) $((y0 + 200)) keydown alt click 3 keyup alt
wait_gestures "alt poke" 1; grab 5-alt-right-click
expect "Alt+right click" "alt poke" 1
expect "the right click is no plain poke" poke 0
expect "a click ends roaming" select 4

grep "gesture" "$log" >"$out/gestures.txt" || true
end_game
