# A received e-mail turn answered No at the replay question starts the next
# side's turn.
#
# The Rebel side plays its first e-mail turn to its end (the automatic save naming
# the file). The finished file, opened in a fresh game folder with "-o" as the
# opponent opens it and answered No at "Do you want to see the Rebel battle
# replay?", starts the Union turn: the status line shows it and Ctrl+N goes on to
# the next phase (Ask Before Advancing), as after Yes. Both folders hold the demo
# as shipped: the arrival made at once in the run's demo would bring the battle's
# commands back through its own dialog.
replay_status=(1080 14 4 783)
rm -rf "$out/replay-home" "$out/replay-home2"
cp -r "$out/home" "$out/replay-home"
rm -rf "$out/replay-home/Saves" "$out/replay-home/Logs"
mkdir -p "$out/replay-home/Saves"
cp game/Scenarios/kessick.scn "$out/replay-home/Scenarios/"
(cd "$out/replay-home" && exec ../../kdx -L1 -e kessick.scn >>"$out/kdx.log" 2>&1) &
kdx=$!
remember "$kdx"
play_rebel "replay No"
window=$(find_window 300 --name "^$main_title\$") || true
check "replay No: the Rebel turn ends and is saved" poll 600 turn_step "PBEM Message" r1.bte
box_keys "PBEM Message" Return
check "replay No: the file holds the finished turn" [ "$(sed -n 2p "$out/replay-home/Saves/r1.bte" 2>/dev/null)" = "1 0 -1 -1" ]
quit_run "replay No, Rebel run"
cp -r "$out/replay-home" "$out/replay-home2"
rm -rf "$out/replay-home2/Saves" "$out/replay-home2/Logs"
mkdir -p "$out/replay-home2/Saves"
cp "$out/replay-home/Saves/r1.bte" "$out/replay-home2/Saves/" 2>/dev/null || true
fresh_settings
(cd "$out/replay-home2" && exec ../../kdx -L1 -e -o Saves/r1.bte >>"$out/kdx.log" 2>&1) &
kdx=$!
remember "$kdx"
box_keys "Replay Message" n
# other_box: the window of a box other than the main window, the replay question
# (which may still be closing) and Next's question, or nothing.
other_box() {
  local id name
  for id in $(xdotool search --onlyvisible --name '.' 2>/dev/null); do
    name=$(xdotool getwindowname "$id" 2>/dev/null) || continue
    case "$name" in
      "" | "$main_title" | "Replay Message" | "Ask Before Advancing") ;;
      *) echo "$id"; return 0 ;;
    esac
  done
}
a_box_up() { [ -n "$(other_box)" ]; }
# boxes_answered: the boxes of the turn's start (its phase box, reports) closed
# with Escape, one a step; true once none is up.
boxes_answered() {
  local id
  id=$(other_box)
  [ -z "$id" ] && return 0
  xdotool windowactivate --sync "$id" key Escape 2>/dev/null
  return 1
}
check "replay No: the turn starts with its boxes" poll 300 a_box_up
poll 300 boxes_answered || true
window=$(find_window 300 --name "^$main_title\$") || true
xdotool windowmove --sync "$window" 0 0
xdotool windowsize --sync "$window" 1200 800
xdotool mousemove 600 450
poll 100 settled whole || true
grab replay-no-turn
check "replay No: the status line shows the Union turn" poll 50 not_uniform replay-no-status replay_status
# to_next_phase: the boxes still up answered, else Ctrl+N to the window; true once
# Next asks before advancing.
to_next_phase() {
  shows "^Ask Before Advancing$" && return 0
  boxes_answered || return 1
  activate
  xdotool key ctrl+n
  poll 20 shows "^Ask Before Advancing$"
}
check "replay No: Ctrl+N goes on to the next phase" poll 30 to_next_phase
grab replay-no-next
quit_run "replay No, Union run"
