# Cancel at the start-up leaves a black map and an empty panel that zooming and
# clicks do not change, and the battle File > New opens then shows the Initial View.
#
# Cancel at the File Selection Dialog leaves the window without a battle: the map is
# black all over (no hex of the empty battle's one-hex map), the hex panel shows its
# background alone (its top, where the terrain box would stand, equals the tiles
# below it) and the coordinates' pane is blank. The Zoom-In button, the zoom keys,
# the wheel and a click where that hex stood change nothing. File > New then opens
# the demo in the Initial View (3D Zoom-Out, the default): the key of that view
# leaves the map as it is, the key of another changes it.
nb_view=(990 640 190 120)
nb_panel_top=(184 128 2 120)
nb_panel_below=(184 128 2 248)
nb_coordinates=(80 14 1104 783)
nb_zoom_in=(975 68)
# black AREA NAME: the area (grabbed as NAME) is black all over.
black() { uniform "$2" "$1" && [ "$(convert "$out/$2.png" -format '%[hex:p{0,0}]' info:)" = 000000 ]; }
panel_blank() { piece nobattle-panel-top nb_panel_top; piece nobattle-panel-below nb_panel_below; same nobattle-panel-top nobattle-panel-below; }
panel_shows() { ! panel_blank; }
(cd "$out/home" && exec ../../kdx -L1 >>"$out/kdx.log" 2>&1) &
kdx=$!
remember "$kdx"
box_keys "File Selection Dialog" Escape
poll 50 shut "^File Selection Dialog$" || true
window=$(find_window 300 --classname kdx) || true
check "no battle: the window stays" [ -n "$window" ]
if [ -n "$window" ]; then
  xdotool windowmove --sync "$window" 0 0
  xdotool windowsize --sync "$window" 1200 800
  activate
  poll 100 settled whole || true
  grab nobattle-1-empty
  check "no battle: the map shows no hex" black nb_view nobattle-view
  check "no battle: the panel shows its background alone" panel_blank
  check "no battle: the coordinates' pane is blank" uniform nobattle-coordinates nb_coordinates
  xdotool mousemove "${nb_zoom_in[0]}" "${nb_zoom_in[1]}" click 1
  xdotool key equal 5
  xdotool mousemove 400 400 click 4 click 4
  xdotool mousemove 215 140 click 1 click 3
  check "no battle: Zoom-In, the zoom keys, the wheel and clicks draw nothing" never not_uniform nobattle-view-after nb_view
  check "no battle: the map is still black" black nb_view nobattle-view-after
  check "no battle: the panel still shows nothing" panel_blank
  grab nobattle-2-after-zoom
  # File > New, the first item of the File menu, the demo suggested in its Open dialog.
  piece nobattle-menu-closed file_menu
  xdotool mousemove 15 9 click 1
  poll 30 changed_from nobattle-menu-closed nobattle-menu-open file_menu || true
  xdotool key Down Return
  box_keys "New Battle: Choose a Scenario" Return
  box_keys "A/I Selection Dialog" Return
  box_keys "Phase Box" Return
  poll 50 shut "^Phase Box$" || true
  activate
  poll 100 settled nb_view || true
  grab nobattle-3-battle
  check "no battle: the battle shows on the map" not_uniform nobattle-battle nb_view
  check "no battle: the panel shows the battle's hex" panel_shows
  piece nobattle-zoom-initial nb_view
  xdotool key 4
  check "no battle: the battle opens in the Initial View" never changed_from nobattle-zoom-initial nobattle-zoom-4 nb_view
  xdotool key 5
  check "no battle: another view changes the map" poll 50 changed_from nobattle-zoom-initial nobattle-zoom-5 nb_view
  grab nobattle-4-normal-view
fi
quit_run "no battle run"
