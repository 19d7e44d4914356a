# After the replay of a recording, Yes at the save question asks for a name and
# leaves the battle file that was on screen before as it was.
#
# The demo's first phase is recorded: Modes > Record Battle (rec.btr), then Next
# goes on to the Confederate Melee Phase. The recording stopped, Next goes on to the
# Union's turn and the battle is saved as mine.btl (File > Save As). File > Replay
# plays rec.btr to its end: the battle in the Confederate Melee Phase. File > Open
# then asks "Do you want to save the current file?" (File Has Changed): Yes brings
# up Save As, which takes other.btl; the Open dialog that follows is cancelled.
# mine.btl is byte for byte as saved, other.btl holds the replayed battle.
rs_saves=$out/home/Saves
rs_file_menu() {
  activate
  piece rs-menu-closed file_menu
  xdotool mousemove 15 9 click 1
  poll 30 changed_from rs-menu-closed rs-menu-open file_menu || true
  xdotool key "$@"
}
# rs_next_phase: one step of Next: true once the next phase's box has been answered.
rs_next_phase() {
  local id name
  for id in $(xdotool search --onlyvisible --name '.' 2>/dev/null); do
    name=$(xdotool getwindowname "$id" 2>/dev/null) || continue
    case "$name" in
      "Phase Box") xdotool windowactivate --sync "$id" key Return 2>/dev/null; return 0 ;;
      "Ask Before Advancing" | *"Command Report") xdotool windowactivate --sync "$id" key Return 2>/dev/null; return 1 ;;
      "Arrived Dialog" | "Save As") xdotool windowactivate --sync "$id" key Escape 2>/dev/null; return 1 ;;
    esac
  done
  return 1
}
# rs_next WHAT: Ctrl+N, and its boxes answered up to the next phase's; the groups
# that arrive then (the Union's first turn) are not placed.
rs_next() {
  activate
  xdotool key ctrl+n
  check "replay save: Next goes on to the next phase ($1)" poll 300 rs_next_phase
  poll 50 shut "^Phase Box$" || true
  if poll 30 shows "^Arrived Dialog$"; then
    box_keys "Arrived Dialog" Escape
    poll 50 shut "^Arrived Dialog$" || true
  fi
}
start_demo || return 0
# Record Battle, the fifth item of the Modes menu.
modes_item "$window" 119 "Save As" || true
box_keys "Save As" ctrl+a
xdotool type "rec.btr"
xdotool key Return
check "replay save: the recording starts" poll 300 test -s "$rs_saves/rec.btr"
poll 30 shut "^Save As$" || true
rs_next recorded
# The recording stopped by the same item (File > Replay, refused while it runs,
# shows that it stopped); the battle goes on a phase.
xdotool mousemove 385 9 click 1
sleep 0.3
xdotool mousemove 450 119 click 1
rs_next "not recorded"
rs_file_menu Down Down Down Down Return
box_keys "Save As" ctrl+a
xdotool type "mine.btl"
xdotool key Return
check "replay save: mine.btl is saved" poll 300 test -s "$rs_saves/mine.btl"
cp "$rs_saves/mine.btl" "$out/mine-saved.btl" 2>/dev/null || true
# File > Replay, the second item from the menu's end.
poll 50 shut "^Save As$" || true
rs_file_menu Up Up Return
box_keys "Open" ctrl+a
xdotool type "rec.btr"
xdotool key Return
# rs_replayed: true once the replay's end is told; the reports on the way answered.
rs_replayed() {
  shows "^Replay Message$" && return 0
  local id
  id=$(xdotool search --onlyvisible --name "Command Report$" 2>/dev/null | head -1) || true
  [ -n "$id" ] && xdotool windowactivate --sync "$id" key Return 2>/dev/null
  return 1
}
check "replay save: the replay plays to its end" poll 600 rs_replayed
grab replay-save-1-end
box_keys "Replay Message" Return
poll 50 shut "^Replay Message$" || true
# File > Open, the second item.
rs_file_menu Down Down Return
check "replay save: File > Open asks to save the replayed battle" poll 300 shows "^File Has Changed$"
box_keys "File Has Changed" y
check "replay save: Yes asks for a name" poll 300 shows "^Save As$"
grab replay-save-2-save-as
box_keys "Save As" ctrl+a
xdotool type "other.btl"
xdotool key Return
check "replay save: the replayed battle is saved under the name given" poll 300 test -s "$rs_saves/other.btl"
box_keys "Open" Escape
check "replay save: mine.btl is as saved" cmp -s "$rs_saves/mine.btl" "$out/mine-saved.btl"
rs_differ() { ! cmp -s "$1" "$2"; }
check "replay save: other.btl is not mine.btl" rs_differ "$rs_saves/other.btl" "$out/mine-saved.btl"
quit_run "replay save"
