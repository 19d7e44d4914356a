# A recording of a battle against the computer replays to its end.
#
# The demo with the Union handed to the computer (A/I > Union (Automatic)), Modes >
# Record Battle at the start of turn 1 (the recording named in Save As), then Next
# twice: the Rebels' turn ends and the computer plays the Union's, its fire and the
# placement of the brigade that arrives (the run's demo has it arrive at once)
# among it. Back at the Rebels' turn 2, Record Battle off: the recording holds the
# computer's fire. File > Replay of it, the save question answered No: the replay
# reaches "End of Battle Replay" with no error box on the way, and no replay error
# is logged. Then the program ends.
printf "[Options]\nintro=0\nblink=0\nsave=0\nsound=0\nmusic=0\ndelay=0\ndelayisai=0\ndelayinreplay=0\n" >"$settings"
recording=$out/home/Saves/computer.btr
start_demo || return 0
open_ai_menu rc-1-ai-menu
xdotool mousemove 450 74 click 1
record_to record computer.btr
grab rc-2-recording

rc_seen=$out/boxes-seen.txt
: >"$rc_seen"
# Next: the Rebels' Melee Phase; Next again: the Union's turn, the computer's,
# and then the Rebels' second turn.
activate
start_phases=$(phases)
xdotool key ctrl+n
check "record: Next begins the Rebels' Melee Phase" poll 300 phases_past "$rc_seen" $((start_phases + 1))
activate
xdotool key ctrl+n
check "record: the computer plays the Union's turn to the Rebels' second" \
  poll 900 phases_past "$rc_seen" $((start_phases + 4))
grab rc-3-turn-2
menu_item 385 119
check "record: Record Battle off closes the recording" poll 50 bash -c "tail -c 2 '$recording' | grep -q '|'"
check "record: the recording holds the computer's fire" grep -q "^f[0-9.]* [0-9]* [0-9]* [0-9]* [0-9]* [0-9]* [0-9]* [0-9]*|$" "$recording"
cp "$recording" "$out/computer.btr" 2>/dev/null || true

replay_from replay computer.btr
: >"$rc_seen"
check "replay: the replay reaches its end" poll 1200 play_boxes "$rc_seen"
grab rc-4-replay-end
check "replay: no error box on the way ($(sort -u "$rc_seen" | tr '\n' ' '))" [ ! -s "$rc_seen" ]
check "replay: no replay error is logged" bash -c "! grep -q 'Error reading from replay file\|stopped at record' '$out/home/Logs/error.log' 2>/dev/null"
box_keys "Replay Message" Return
quit_run "record"
