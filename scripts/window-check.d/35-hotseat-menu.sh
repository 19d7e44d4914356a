# Modes > Two-Player Hot-Seat on a battle opened from a ".btl", the Rebels to move,
# hands it to the Rebel player and never writes over the ".btl".
#
# The demo at its start is saved as mine.btl (File > Save As) and opened again with
# "-o". Modes > Two-Player Hot-Seat greets the Confederate player (Hot-Seat Play);
# Ctrl+N then asks before advancing, as it does only under local control. Next on
# to the hand-over: its Save As takes "hs" and writes Saves/hs.btt (the hot-seat
# kind's extension is added); the Union player is greeted, declines the replay and
# has the move (Ctrl+N asks again, the turn's start answered). mine.btl is byte for
# byte as saved.
hm_saves=$out/home/Saves
hm_file_menu() {
  window=$(find_window 300 --name "^$main_title\$") || true
  [ -n "$window" ] || return 0
  xdotool windowmove --sync "$window" 0 0
  activate
  piece hm-menu-closed file_menu
  xdotool mousemove 15 9 click 1
  poll 30 changed_from hm-menu-closed hm-menu-open file_menu || true
  xdotool key "$@"
}
start_game || return 0
# File > Save As, the fourth item.
hm_file_menu Down Down Down Down Return
box_keys "Save As" ctrl+a
xdotool type "mine.btl"
xdotool key Return
check "hot-seat menu: mine.btl is saved" poll 300 test -s "$hm_saves/mine.btl"
cp "$hm_saves/mine.btl" "$out/mine-saved.btl" 2>/dev/null || true
end_game
fresh_settings
(cd "$out/home" && exec ../../kdx -L1 -o Saves/mine.btl >>"$out/kdx.log" 2>&1) &
kdx=$!
remember "$kdx"
box_keys "Phase Box" Return
main_window
# Two-Player Hot-Seat, the fourth item of the Modes menu.
check "hot-seat menu: the Confederate player is greeted" modes_item "$window" 97 "Hot-Seat Play"
grab hotseat-menu-1-greeting
box_keys "Hot-Seat Play" Return
poll 50 shut "^Hot-Seat Play$" || true
# asks_to_advance NAME: Ctrl+N to the window brings up Next's question (grabbed as
# NAME), which is answered; false when it never comes (remote control refuses Next).
asks_to_advance() {
  activate
  xdotool key ctrl+n
  poll 50 shows "^Ask Before Advancing$" || return 1
  grab "$1"
  box_keys "Ask Before Advancing" Return
}
check "hot-seat menu: the Rebel player has the move" asks_to_advance hotseat-menu-2-rebel-next
check "hot-seat menu: the Union player is greeted at the hand-over" poll 300 turn_step "Hot-Seat Play" hs hotseat-menu-3-save-as
check "hot-seat menu: the hand-over wrote the hot-seat file hs.btt" test -s "$hm_saves/hs.btt"
check "hot-seat menu: mine.btl is as saved" cmp -s "$hm_saves/mine.btl" "$out/mine-saved.btl"
check "hot-seat menu: the Union player has the move" poll 300 next_player_moves hotseat-menu-4-union-next Return
quit_run "hot-seat menu"
check "hot-seat menu: mine.btl is as saved at the end" cmp -s "$hm_saves/mine.btl" "$out/mine-saved.btl"
