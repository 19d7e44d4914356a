# The numeric keypad in the demo's first turn, the Confederates to move, in the 2D
# Normal View. Its digits go by their X keycodes, so that the X keyboard map makes
# of them what it makes of a player's keys: KP_8 with NumLock on, KP_Up with it
# off. The keys are pressed once with NumLock as the server has it and once more
# after Num_Lock, so once with NumLock on and once off (Num_Lock again at the end
# gives the server its state back). Each time a unit turns clockwise (Numpad 6)
# and back (Numpad 4), faces about (Numpad 5) and changes its formation (Numpad
# 0), each shown by the facing and formation line of its box in the hex panel;
# the cavalry moves down with Alt+Numpad 2 (the status bar's coordinates change,
# the engine log gains the start of a column move) and back up with Numpad 8 (the
# coordinates as before, no column move). Numpad /, - and * check Routed Units,
# Non-Full Strength Units and Mixed Unit Stacks in View > Highlight, each alone,
# and * again clears it. The main block's Page Down and Delete still turn a unit,
# its Down and Up still scroll the map and back, and the main row's 1 and 3 still
# zoom out and in, the current hex kept. The keypad keys the key table gives no
# command do nothing: Numpad . (Map Elevations were it the main block's .), Numpad
# +, Numpad Enter and Alt+Numpad - (Zoom Out were it the main block's Alt+-) with
# NumLock on, Numpad Del (Turn Counterclockwise were it Delete) with it off; each is
# followed by the main block's [ (Map Contours), whose picture the map must then
# show, as it does after [ alone, with the unit's facing as it was. While the
# computer's action holds the main window disabled (a game of the computer's, the
# A/I Action Dialog waiting for Step), Numpad 8 and Numpad 6 move and turn nothing
# and show no refusal, as no key of Qt's shortcuts would, and Tab held shows
# nothing.

start_demo || return 0

# The keypad's digits 0 to 9 by keycode (the X server's evdev keyboard map); the
# keysyms they give depend on NumLock.
pad=(90 87 88 89 83 84 85 79 80 81)
num_lock=77
# Numpad . (Del with NumLock off), +, - and Enter by keycode.
pad_decimal=91 pad_add=86 pad_subtract=82 pad_enter=104
# The facing and formation line of the first unit box of the hex panel.
facing=(80 18 100 325)
# The check boxes of Routed Units, Mixed Unit Stacks and Non-Full Strength Units in
# the Highlight submenu, which opens right of the View menu's "Highlight" item;
# the View menu and the submenu.
routed=(16 16 652 660)
mixed=(16 16 652 770)
non_full=(16 16 652 792)
view_menu=(360 670 290 20)
highlight_menu=(360 340 640 545)
# The starts of column moves in the engine log.
column_starts() { grep -c "entering Column::StartColumn" "$log" 2>/dev/null || true; }
# pad_key KEY...: keypad digits by keycode (alt+D with Alt held), other keys by name.
pad_key() {
  local k
  for k in "$@"; do
    case "$k" in
      alt+[0-9]) xdotool keydown alt key "${pad[${k#alt+}]}" keyup alt ;;
      [0-9]) xdotool key "${pad[$k]}" ;;
      *) xdotool key "$k" ;;
    esac
  done
}
# select_unit C R: hex (C, R) clicked and its first unit selected in the panel.
select_unit() {
  at "$1" "$2"
  piece panel-before-hex panel
  xdotool mousemove "$hx" "$hy" click 1
  poll 30 changed_from panel-before-hex panel-hex panel || true
  piece panel-hex panel
  xdotool mousemove "$((box1[2] + 45))" "$((box1[3] + 45))" click 1
  poll 30 changed_from panel-hex panel-unit panel || true
}
# calm AREA: the window has done drawing there (a scroll may take several steps).
calm() {
  rm -f "$out/settle-last.png"
  poll 30 settled "$1" || true
}

probe
echo "window-check: keypad: the probe's point lies in hex $pc,$pr"

# keypad_round NAME C R: the turns, the about face and the formation change of the
# first unit of hex (C, R), then the cavalry's moves.
keypad_round() {
  local name=$1 n
  select_unit "$2" "$3"
  piece "$name-facing" facing
  pad_key 6
  check "keypad ($name): Numpad 6 turns a unit clockwise" poll 30 changed_from "$name-facing" "$name-facing-6" facing
  pad_key 4
  check "keypad ($name): Numpad 4 turns it back" poll 30 unchanged_from "$name-facing" "$name-facing-4" facing
  pad_key 5
  check "keypad ($name): Numpad 5 faces it about" poll 30 changed_from "$name-facing" "$name-facing-5" facing
  pad_key 0
  check "keypad ($name): Numpad 0 changes its formation" poll 30 changed_from "$name-facing-5" "$name-facing-0" facing
  grab "keypad-$name-turned"
  select_unit 17 1
  piece "$name-hex" coordinates
  n=$(column_starts)
  pad_key alt+2
  check "keypad ($name): Alt+Numpad 2 moves the cavalry down" poll 30 changed_from "$name-hex" "$name-hex-down" coordinates
  check "keypad ($name): Alt+Numpad 2 moves it as a column" [ "$(column_starts)" = $((n + 1)) ]
  grab "keypad-$name-column"
  pad_key 8
  check "keypad ($name): Numpad 8 moves it back up" poll 30 unchanged_from "$name-hex" "$name-hex-up" coordinates
  check "keypad ($name): Numpad 8 moves it not as a column" [ "$(column_starts)" = $((n + 1)) ]
  grab "keypad-$name-moved"
}
keypad_round first 11 1
xdotool key $num_lock
keypad_round second 11 2
xdotool key $num_lock

# highlights NAME: View > Highlight opened, its three check boxes kept as
# routed-NAME, mixed-NAME and non-full-NAME, and the menus closed again.
highlights() {
  piece highlight-closed highlight_menu
  xdotool mousemove 307 9 click 1
  poll 30 changed_from highlight-closed "highlight-$1-view" view_menu || true
  xdotool mousemove 340 558
  poll 30 changed_from highlight-closed "highlight-$1" highlight_menu || true
  grab "keypad-highlight-$1"
  piece "routed-$1" routed
  piece "mixed-$1" mixed
  piece "non-full-$1" non_full
  xdotool key Escape Escape
  poll 30 unchanged_from highlight-closed highlight-after highlight_menu || true
}
# marks NAME WANT: which of the three boxes (Routed, Mixed, Non-Full) differ from
# those with no highlight, as 1 or 0 each, is WANT.
marks() {
  local got="" box
  for box in routed mixed non-full; do
    if same "$box-none" "$box-$1"; then got+=0; else got+=1; fi
  done
  [ "$got" = "$2" ]
}
highlights none
pad_key KP_Divide
highlights divide
check "keypad: Numpad / checks Routed Units alone" marks divide 100
pad_key KP_Subtract
highlights subtract
check "keypad: Numpad - checks Non-Full Strength Units alone" marks subtract 001
pad_key KP_Multiply
highlights multiply
check "keypad: Numpad * checks Mixed Unit Stacks alone" marks multiply 010
pad_key KP_Multiply
highlights cleared
check "keypad: Numpad * again clears it" marks cleared 000

# The main block's keys and the main row's digits keep theirs. The arrows scroll
# first: a turn may draw reaction fire, whose line and casualty text come onto the
# map a while later, so each picture compared is taken after the last action that
# could change the map has settled.
select_unit 11 3
piece main-hex coordinates
calm view
piece main-view view
xdotool key Down
check "keypad: the main block's Down scrolls the map" poll 30 changed_from main-view main-view-down view
calm view
xdotool key Up
check "keypad: the main block's Up scrolls it back" poll 30 unchanged_from main-view main-view-up view
piece main-facing facing
# turns WAY: the engine's turns of a unit that way (Clockwise, Counterclockwise) so far.
turns() { grep -c "entering Move::Turn$1()$" "$log" 2>/dev/null || true; }
clockwise=$(turns Clockwise) counterclockwise=$(turns Counterclockwise)
xdotool key Next
check "keypad: Page Down turns a unit" poll 30 changed_from main-facing main-facing-next facing
# A key that changes the battle is refused while the window is in a step of its
# own ("Not while the computer is taking a step"), such as the showing of a
# reaction fire, whose pauses can leave the map still for a while. As a player
# would, Delete is pressed again while the engine has not been asked to turn the
# unit. What the engine was asked is said when the facing does not come back.
turned_back() {
  local before
  for _ in 1 2 3 4 5 6 7 8 9 10; do
    calm view
    before=$(turns Counterclockwise)
    xdotool key Delete
    poll 30 unchanged_from main-facing main-facing-delete facing && return 0
    [ "$(turns Counterclockwise)" = "$before" ] || break
  done
  grab keypad-delete-failed
  echo "window-check: keypad: the engine turned the unit clockwise $(($(turns Clockwise) - clockwise)) times, counterclockwise $(($(turns Counterclockwise) - counterclockwise)) times"
  return 1
}
check "keypad: Delete turns it back" turned_back
calm view
piece main-view-0 view
xdotool key 1
check "keypad: the main row's 1 zooms out" poll 30 changed_from main-view-0 main-view-1 view
calm view
piece main-view-1 view
xdotool key 3
check "keypad: the main row's 3 zooms in again" poll 30 changed_from main-view-1 main-view-3 view
check "keypad: the current hex stays" unchanged_from main-hex main-hex-after coordinates
grab keypad-main-block

# Keypad keys without a command. A key that did something would leave the map
# different from the picture of Map Contours alone (the main block's [ pressed
# after it), or the unit's facing turned; the [ after each key also tells when the
# window has handled it. The unit of hex (11, 3) is still selected.
calm view
piece plain-view view
piece plain-facing facing
xdotool key bracketleft
poll 30 changed_from plain-view contours-view view || true
calm view
piece contours-view view
xdotool key bracketleft
poll 30 unchanged_from plain-view plain-view-again view || true
# just_contours NAME: the map shows Map Contours alone, the facing as it was.
just_contours() {
  unchanged_from contours-view "$1-view" view && unchanged_from plain-facing "$1-facing" facing
}
# does_nothing NAME KEY...: the keys, then [ and the check that they did nothing;
# [ again takes the contours off.
does_nothing() {
  local name=$1
  shift
  xdotool "$@"
  xdotool key bracketleft
  check "keypad: $name does nothing" poll 30 just_contours "nothing-${name//[^a-zA-Z0-9]/-}"
  grab "keypad-nothing-${name//[^a-zA-Z0-9]/-}"
  xdotool key bracketleft
  poll 30 unchanged_from plain-view plain-view-again view || true
}
# NumLock off first, then on; the zoom's key comes last, so that a zoom (the fault
# it checks) leaves the other checks their map.
does_nothing "Numpad Del (NumLock off)" key $pad_decimal
xdotool key $num_lock
does_nothing "Numpad Enter" key $pad_enter
does_nothing "Numpad . (NumLock on)" key $pad_decimal
does_nothing "Numpad +" key $pad_add
does_nothing "Alt+Numpad -" keydown alt key $pad_subtract keyup alt
xdotool key $num_lock
end_game

# The computer plays both sides, its steps shown in the A/I Action Dialog (not on
# the map), which waits for Step with the main window disabled. The main window
# activated, its keypad keys move nothing, turn nothing and show no refusal: the
# status line and the hex panel stay as they are.
printf "[Options]\nintro=0\nblink=0\nonmap=0\n" >"$settings"
(cd "$out/home" && exec ../../kdx -L1 -C Scenarios/kessick.scn >>"$out/kdx.log" 2>&1) &
kdx=$!
remember "$kdx"
# to_action: true once the A/I Action Dialog is up; else the boxes on the way (the
# phase box, a fire report of the computer's first step) answered with Return.
to_action() {
  local id name
  shows "^A/I Action Dialog$" && return 0
  for id in $(xdotool search --onlyvisible --name '.' 2>/dev/null); do
    name=$(xdotool getwindowname "$id" 2>/dev/null) || continue
    [ "$name" = "$main_title" ] || xdotool windowactivate --sync "$id" key Return 2>/dev/null || true
  done
  return 1
}
check "keypad: the computer's step waits in the A/I Action Dialog" poll 600 to_action
main_window
status_line=(600 18 4 781)
poll 30 settled panel || true
piece disabled-status status_line
piece disabled-panel panel
grab keypad-disabled-before
pad_key 8 6
# acted: the status line or the panel has changed.
acted() { changed_from disabled-status disabled-status-now status_line || changed_from disabled-panel disabled-panel-now panel; }
check "keypad: Numpad 8 and 6 do nothing while the computer's action holds the window" never acted
grab keypad-disabled-after
# Tab held shows the map's unit strengths and the panel's detail faces, but not
# while the window is held.
piece disabled-view view
xdotool keydown Tab
# tab_shown: the map or the panel has changed.
tab_shown() { changed_from disabled-view disabled-view-now view || changed_from disabled-panel disabled-panel-tab panel; }
check "keypad: Tab held shows nothing while the computer's action holds the window" never tab_shown
xdotool keyup Tab
end_game
