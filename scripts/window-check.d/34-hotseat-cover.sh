# Under the hot-seat cover the status bar shows nothing of the last player's view.
#
# A new hot-seat battle from the File Selection Dialog. The Confederate player clicks
# a hex and ends his turn (the hot-seat file named in Save As); while the greeting of
# the Union player is up, the status bar's panes show nothing: no date and phase, no
# control icon, not the hex the Confederate player was at. Uncovered, the Union
# player's own current hex shows in the coordinates' pane.
status_pane=(1080 14 4 783)
hex_pane=(80 14 1104 783)
(cd "$out/home" && exec ../../kdx -L1 >>"$out/kdx.log" 2>&1) &
kdx=$!
remember "$kdx"
selection=$(find_window 600 --name "^File Selection Dialog$") || true
if [ -n "$selection" ]; then
  xdotool windowactivate --sync "$selection"
  poll 50 has_focus "$selection" || true
  # Two-Player Hot-Seat, the last of the Mode buttons.
  xdotool mousemove --window "$selection" 179 147 click 1
  xdotool key Return
fi
rules=$(find_window 300 --name "^Optional Rules Dialog$") || true
[ -n "$rules" ] && xdotool windowactivate --sync "$rules" key Return
greeting=$(find_window 300 --name "^Hot-Seat Play$") || true
check "hot-seat: the first player is greeted" [ -n "$greeting" ]
[ -n "$greeting" ] && xdotool windowactivate --sync "$greeting" key Return
box=$(find_window 300 --name "^Phase Box$") || true
[ -n "$box" ] && xdotool windowactivate --sync "$box" key Return
window=$(find_window 300 --name "^$main_title\$") || true
xdotool windowmove --sync "$window" 0 0
xdotool windowsize --sync "$window" 1200 800
poll 100 settled whole || true
activate
xdotool mousemove $x0 $y0 click 1
check "hot-seat: the clicked hex shows in the coordinates' pane" poll 50 not_uniform hotseat-worked hex_pane
check "hot-seat: the next player is greeted" poll 300 turn_step "Hot-Seat Play" hotseat.btt
grab hotseat-1-cover
check "hot-seat: under the cover the status line and control icon are blank" uniform hotseat-cover-status status_pane
check "hot-seat: under the cover the last player's hex is not shown" uniform hotseat-cover-coordinates hex_pane
# The greeting, the replay question (No) and the phase box answered: the Union
# player's own view.
uncover() {
  local id name
  for id in $(xdotool search --onlyvisible --name '.' 2>/dev/null); do
    name=$(xdotool getwindowname "$id" 2>/dev/null) || continue
    case "$name" in
      "Hot-Seat Play" | "Phase Box") xdotool windowactivate --sync "$id" key Return 2>/dev/null; return 1 ;;
      "Replay Message") xdotool windowactivate --sync "$id" key n 2>/dev/null; return 1 ;;
    esac
  done
  not_uniform hotseat-uncovered hex_pane
}
check "hot-seat: uncovered, the next player's current hex shows" poll 300 uncover
grab hotseat-2-uncovered
quit_run "hot-seat run"
