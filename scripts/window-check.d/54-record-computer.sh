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
# rc_menu_item X Y: the menu whose title is at X opened with a click, then its item
# at height Y clicked.
rc_menu_item() {
  activate
  xdotool mousemove "$1" 9 click 1
  sleep 0.3
  xdotool mousemove "$(($1 + 65))" "$2" click 1
}
open_ai_menu rc-1-ai-menu
xdotool mousemove 450 74 click 1
modes_item "$window" 119 "Save As" || true
dialog=$(find_window 100 --name "^Save As$") || true
check "record: Record Battle asks for the recording's name" [ -n "$dialog" ]
if [ -n "$dialog" ]; then
  xdotool windowactivate --sync "$dialog"
  poll 50 has_focus "$dialog" || true
  xdotool key ctrl+a type computer.btr
  xdotool key Return
fi
check "record: the recording is started with the battle" poll 100 test -s "$recording"
grab rc-2-recording

# rc_boxes: the boxes the computer's turn brings up answered (the phase boxes, the
# command reports); the names of the others seen are kept.
rc_seen=$out/boxes-seen.txt
: >"$rc_seen"
rc_boxes() {
  local id name
  for id in $(xdotool search --onlyvisible --name '.' 2>/dev/null); do
    name=$(xdotool getwindowname "$id" 2>/dev/null) || continue
    case "$name" in
      "" | "$main_title") ;;
      "Phase Box" | *"Command Report") xdotool windowactivate --sync "$id" key Return 2>/dev/null ;;
      *) echo "$name" >>"$rc_seen" ;;
    esac
  done
}
# The phases begun: one line of the engine log each.
phases() { grep -c "entering Control::NewPhase()" "$log" 2>/dev/null || true; }
# rc_phases_past N: the boxes answered; true once N phases have begun and the map
# is still.
rc_phases_past() {
  rc_boxes
  [ "$(phases)" -ge "$1" ] && settled whole
}
# Next: the Rebels' Melee Phase; Next again: the Union's turn, the computer's,
# and then the Rebels' second turn.
activate
start_phases=$(phases)
xdotool key ctrl+n
check "record: Next begins the Rebels' Melee Phase" poll 300 rc_phases_past $((start_phases + 1))
activate
xdotool key ctrl+n
check "record: the computer plays the Union's turn to the Rebels' second" \
  poll 900 rc_phases_past $((start_phases + 4))
grab rc-3-turn-2
rc_menu_item 385 119
check "record: Record Battle off closes the recording" poll 50 bash -c "tail -c 2 '$recording' | grep -q '|'"
check "record: the recording holds the computer's fire" grep -q "^f[0-9.]* [0-9]* [0-9]* [0-9]* [0-9]* [0-9]* [0-9]* [0-9]*|$" "$recording"
cp "$recording" "$out/computer.btr" 2>/dev/null || true

# File > Replay..., the item above Exit.
piece rc-file-menu-closed file_menu
activate
xdotool mousemove 15 9 click 1
poll 30 changed_from rc-file-menu-closed rc-file-menu-open file_menu || true
xdotool key Up Up Return
box_keys "File Has Changed" n
dialog=$(find_window 300 --name "^Open$") || true
check "replay: File > Replay asks for the recording" [ -n "$dialog" ]
if [ -n "$dialog" ]; then
  xdotool windowactivate --sync "$dialog"
  poll 50 has_focus "$dialog" || true
  xdotool key ctrl+a type computer.btr
  xdotool key Return
fi
# rc_replayed: the replay's report boxes closed (Cancel at the first shows no
# more), a phase box or a command report answered (the recording holds the
# command report of a phase whose checks had one to give, which its replay shows
# again); true once "End of Battle Replay" is up. Every other box is kept by name.
rc_replayed() {
  local id name
  for id in $(xdotool search --onlyvisible --name '.' 2>/dev/null); do
    name=$(xdotool getwindowname "$id" 2>/dev/null) || continue
    case "$name" in
      "" | "$main_title") ;;
      "Replay Message") return 0 ;;
      "Report") xdotool windowactivate --sync "$id" key Escape 2>/dev/null ;;
      "Phase Box" | *"Command Report") xdotool windowactivate --sync "$id" key Return 2>/dev/null ;;
      *) echo "$name" >>"$rc_seen"; xdotool windowactivate --sync "$id" key Return 2>/dev/null ;;
    esac
  done
  return 1
}
: >"$rc_seen"
check "replay: the replay reaches its end" poll 1200 rc_replayed
grab rc-4-replay-end
check "replay: no error box on the way ($(sort -u "$rc_seen" | tr '\n' ' '))" [ ! -s "$rc_seen" ]
check "replay: no replay error is logged" bash -c "! grep -q 'Error reading from replay file\|stopped at record' '$out/home/Logs/error.log' 2>/dev/null"
box_keys "Replay Message" Return
quit_run "record"
