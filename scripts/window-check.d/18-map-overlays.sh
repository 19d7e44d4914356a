# Holding and releasing Tab, and Shift+F twice, leave the map as it was: Tab held
# shows the unit strengths on the map, and released, the map is as before; Shift+F
# twice shows and hides the selected unit's fire range, the map labels staying.

start_demo || return 0
select_first_stack

activate
xdotool mousemove 600 700
piece map-before view
xdotool keydown Tab
poll 30 changed_from map-before map-tab-held view || true
grab 10-tab-held
xdotool keyup Tab
check "Tab released leaves the map as before" poll 30 unchanged_from map-before map-tab-released view
xdotool keydown shift key f keyup shift
xdotool keydown shift key f keyup shift
grab 11-shift-f
check "Shift+F twice leaves the map as before" poll 30 unchanged_from map-before map-shift-f view

end_game
