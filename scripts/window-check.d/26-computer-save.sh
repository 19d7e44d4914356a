# A battle saved in the computer's phase, and the marks of the last phase: with
# the Confederates handed to the computer, no fire line of a phase is left at the
# next phase's start, and the battle its automatic save wrote in its phase, opened
# with "-o", goes on with the computer's play by itself.
#
# The battle named (Save As), the Confederates handed to the computer (A/I > Rebel
# (Automatic)) with Auto Save on: the computer plays its turn at top speed, and its
# automatic save at the end of its movement phase writes the battle while the
# battle is still in that phase. That file is kept as the melee phase's box shows.
# At every phase start (its box up) the map, in the 2D Normal View, shows no fire
# line of the phase before: its pure red is drawn by nothing else (the crosshair's
# and the blocked-sight mark's red is also the routed units' and is not counted).
# Then the kept battle, opened with "-o", goes on with the computer's play by
# itself: its melee phase's box comes without any command.
printf "[Options]\nintro=0\nblink=0\nsave=1\ndelay=0\ndelayisai=0\n" >"$settings"
# fire_line NAME: whether the map view of the grab NAME holds the fire line's red.
fire_line() {
  convert "$out/$1.png" -crop "${view[0]}x${view[1]}+${view[2]}+${view[3]}" +repage -format %c histogram:info:- |
    grep -q "(255,0,0)"
}
no_fire_line() { ! fire_line "$1"; }
# phase_start NAME: waits for the next phase's box, answering the boxes before it
# (the command reports); the screen with the box up is grabbed as NAME.
phase_start() {
  local id
  id=$(xdotool search --onlyvisible --name "^Phase Box$" 2>/dev/null | head -1) || true
  if [ -n "$id" ]; then
    grab "$1"
    return 0
  fi
  id=$(xdotool search --onlyvisible --name "Command Report$" 2>/dev/null | head -1) || true
  [ -n "$id" ] && xdotool windowactivate --sync "$id" key Return 2>/dev/null
  return 1
}
kept=$out/home/Saves/computer-phase.btl
if start_game; then
  window=$(find_window 300 --name "^$main_title\$") || true
  xdotool windowmove --sync "$window" 0 0
  xdotool windowsize --sync "$window" 1200 800
  activate
  xdotool key 3
  piece file-menu-closed file_menu
  xdotool mousemove 15 9 click 1
  poll 30 changed_from file-menu-closed file-menu-open file_menu || true
  xdotool mousemove 64 96 click 1
  dialog=$(find_window 300 --name "^Save As$") || true
  if [ -n "$dialog" ]; then
    xdotool windowactivate --sync "$dialog"
    poll 50 has_focus "$dialog" || true
    xdotool key ctrl+a type computer.btl
    xdotool key Return
  fi
  check "the battle is named" poll 50 test -s "$out/home/Saves/computer.btl"
  activate
  open_ai_menu ai-menu-computer
  xdotool mousemove 450 164 click 1
  if poll 600 phase_start 16-melee-phase-box; then
    cp "$out/home/Saves/computer.btl" "$kept"
    check "no fire mark of the computer's movement phase at its melee phase's start" no_fire_line 16-melee-phase-box
    close_box "Phase Box" Return
    if poll 600 phase_start 17-union-phase-box; then
      check "no fire mark of the computer's turn at the Union's turn start" no_fire_line 17-union-phase-box
    else
      check "the Union's turn starts" false
    fi
    close_box "Phase Box" Return
  else
    check "the computer plays its movement phase" false
  fi
  # Closed without saving: the kept file is as the computer's phase left it.
  tries=0
  check "the computer's run ends" poll 600 end_run
  gone "$kdx" && kdx=""
fi
if [ -s "$kept" ]; then
  (cd "$out/home" && exec ../../kdx -L1 -o computer-phase.btl >>"$out/kdx.log" 2>&1) &
  kdx=$!
  remember "$kdx"
  box=$(find_window 300 --name "^Phase Box$") || true
  window=$(find_window 300 --name "^$main_title\$") || true
  xdotool windowmove --sync "$window" 0 0
  grab 18-opened-in-computer-phase
  close_box "Phase Box" Return
  check "a battle opened in the computer's phase goes on with its play" poll 300 phase_start 19-computer-played-on
  grab 19-computer-played-on
  tries=0
  check "the opened battle's run ends" poll 600 end_run
  gone "$kdx" && kdx=""
else
  check "the battle is saved in the computer's phase" false
fi
