# The Jump Dialog opened while the computer plays a side, and again while the
# recording of that play replays: the battle goes on under it, the map and the
# dialog's picture change while it is up, no box comes over it, and a click on its
# picture closes it; the computer's turn and the replay then go on to their ends.
#
# The demo with the Union handed to the computer (A/I > Union (Automatic)) and
# recorded (Modes > Record Battle); Next twice: the Rebels' turn ends and the
# computer plays the Union's at a fifth of a second a step. Once its moves show on
# the map, J opens the Jump Dialog: the map beside the dialog and the dialog's own
# picture are grabbed and grabbed again until both have changed; the only box up
# meanwhile is the dialog. A click on its picture closes it. Back at the Rebels'
# turn 2 the recording is stopped and replayed (File > Replay, the save question
# answered No): once the replay has begun, J again, the same checks, the click,
# and the replay reaches "End of Battle Replay". Then the program ends.
printf "[Options]\nintro=0\nblink=0\nsave=0\nsound=0\nmusic=0\ndelayisai=200\ndelayinreplay=400\n" >"$settings"
recording=$out/home/Saves/jump.btr
start_demo || return 0
jd_seen=$out/boxes-seen.txt
: >"$jd_seen"
# no_box_up: no window but the main window shows.
no_box_up() { [ -z "$(boxes)" ]; }
# beside_dialog NAME: the map view grabbed as NAME with the Jump Dialog's place
# blacked out, so that what changes there is the map's own.
beside_dialog() {
  piece "$1" view
  convert "$out/$1.png" -fill black -draw "rectangle $((jx - view[2] - 8)),$((jy - view[3] - 40)) $((jx + jw - view[2] + 8)),$((jy + jh - view[3] + 8))" "$out/$1.png"
}
# picture NAME: the Jump Dialog's own window (its picture) grabbed as NAME.
picture() { import -window "$jump" "$out/$1.png" 2>/dev/null; }
# both_changed WHAT: the map beside the dialog and the dialog's picture both differ
# from their first grabs (WHAT-map-0, WHAT-picture-0); the boxes up meanwhile
# other than the dialog are kept.
both_changed() {
  local name
  boxes | grep -v "^Jump Dialog$" >>"$out/$1-over.txt" || true
  beside_dialog "$1-map-now"
  picture "$1-picture-now"
  ! same "$1-map-0" "$1-map-now" && ! same "$1-picture-0" "$1-picture-now"
}
# under_jump WHAT: J opens the Jump Dialog; the map and its picture change under it
# with nothing over it; a click on its picture closes it.
under_jump() {
  activate
  xdotool key j
  jump=$(find_window 100 --name "^Jump Dialog$") || true
  check "$1: J opens the Jump Dialog" [ -n "$jump" ]
  [ -n "$jump" ] || return 0
  read -r jx jy jw jh <<<"$(xwininfo -id "$jump" | awk '/Absolute upper-left X/ {x=$4}
    /Absolute upper-left Y/ {y=$4} /Width:/ {w=$2} /Height:/ {h=$2} END {print x, y, w, h}')"
  : >"$out/$1-over.txt"
  beside_dialog "$1-map-0"
  picture "$1-picture-0"
  grab "$1-jump-open"
  check "$1: the map and the dialog's picture change under the Jump Dialog" poll 300 both_changed "$1"
  grab "$1-jump-changed"
  check "$1: the Jump Dialog is still up" shows "^Jump Dialog$"
  check "$1: no box came over the Jump Dialog ($(sort -u "$out/$1-over.txt" | tr '\n' ' '))" \
    [ ! -s "$out/$1-over.txt" ]
  xdotool mousemove $((jx + jw / 2)) $((jy + jh / 2)) click 1
  check "$1: a click on its picture closes the Jump Dialog" poll 50 shut "^Jump Dialog$"
}

open_ai_menu jd-ai-menu
xdotool mousemove 450 74 click 1
record_to record jump.btr
activate
start_phases=$(phases)
xdotool key ctrl+n
check "computer: Next begins the Rebels' Melee Phase" poll 300 phases_past "$jd_seen" $((start_phases + 1))
activate
piece computer-start view
xdotool key ctrl+n
# The computer's first moves on the map, its phase's box answered.
computer_moving() { play_boxes "$jd_seen" || true; no_box_up && changed_from computer-start computer-moving view; }
check "computer: the computer plays the Union's turn" poll 300 computer_moving
under_jump computer
check "computer: the computer plays its turn to the Rebels' second" \
  poll 1200 phases_past "$jd_seen" $((start_phases + 4))
grab computer-turn-2
menu_item 385 119
check "record: Record Battle off closes the recording" poll 50 bash -c "tail -c 2 '$recording' | grep -q '|'"

replay_from replay jump.btr
piece replay-start view
replay_moving() { play_boxes "$jd_seen" || true; no_box_up && changed_from replay-start replay-moving view; }
check "replay: the replay plays the computer's turn" poll 300 replay_moving
under_jump replay
: >"$jd_seen"
check "replay: the replay reaches its end" poll 1200 play_boxes "$jd_seen"
grab replay-end
check "replay: no other box on the way ($(sort -u "$jd_seen" | tr '\n' ' '))" [ ! -s "$jd_seen" ]
box_keys "Replay Message" Return
quit_run "jump"
