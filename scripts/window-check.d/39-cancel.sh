# A cancel loses nothing.
#
# The demo changed (a stack selected with N and turned with Ctrl+H); File > Open
# asks "File Has Changed", answered No, and its dialog is closed with Escape: the
# battle stays, still changed, so File > Exit asks again (No there ends the game).
#
# A hot-seat battle from the command line ("-t kessick.scn"): the Confederate
# player presses Next to the end of his turn, Escape at every Save As (the Auto
# Save's and the hand-over's): the players are told at the covered map that the
# turn is handed over without a file; the Union player is greeted, declines the
# replay and has the move (Next asks before advancing); closing the window asks to
# save the battle.
ca_file_menu() {
  activate
  piece ca-menu-closed file_menu
  xdotool mousemove 15 9 click 1
  poll 30 changed_from ca-menu-closed ca-menu-open file_menu || true
  xdotool key "$@"
}
if start_game; then
  main_window
  key_to_panel n
  xdotool key ctrl+h
  # File > Open, the second item.
  ca_file_menu Down Down Return
  box=$(find_window 300 --name "^File Has Changed$") || true
  check "cancel: File > Open asks about the changed battle" [ -n "$box" ]
  [ -n "$box" ] && box_keys "File Has Changed" n
  open=$(find_window 300 --name "^Open$") || true
  check "cancel: File > Open shows its dialog after No" [ -n "$open" ]
  grab cancel-1-open-dialog
  [ -n "$open" ] && xdotool windowactivate --sync "$open" key Escape
  poll 50 shut "^Open$" || true
  # File > Exit, the last item.
  ca_file_menu Up Return
  box=$(find_window 300 --name "^File Has Changed$") || true
  grab cancel-2-exit-asks
  check "cancel: File > Exit asks again after No and Escape at Open" [ -n "$box" ]
  [ -n "$box" ] && box_keys "File Has Changed" n
  check "cancel: the program ends" poll 300 gone "$kdx"
  gone "$kdx" && { wait "$kdx" 2>/dev/null || true; kdx=""; }
  end_game
fi

fresh_settings
rm -f "$out"/home/Saves/*.btt
(cd "$out/home" && exec ../../kdx -L1 -t kessick.scn >>"$out/kdx.log" 2>&1) &
kdx=$!
remember "$kdx"
rules=$(find_window 300 --name "^Optional Rules Dialog$") || true
[ -n "$rules" ] && xdotool windowactivate --sync "$rules" key Return
greeting=$(find_window 300 --name "^Hot-Seat Play$") || true
check "cancel: the Confederate player is greeted" [ -n "$greeting" ]
[ -n "$greeting" ] && xdotool windowactivate --sync "$greeting" key Return
box=$(find_window 300 --name "^Phase Box$") || true
[ -n "$box" ] && xdotool windowactivate --sync "$box" key Return
main_window
saves_cancelled=0
# ca_to_word: one step of the Confederate turn's end: the questions answered,
# every Save As closed with Escape, else Ctrl+N to the window; true once the box
# that tells the hand-over without a file is up (the first "Hot-Seat Play").
ca_to_word() {
  local id name
  for id in $(xdotool search --onlyvisible --name '.' 2>/dev/null); do
    name=$(xdotool getwindowname "$id" 2>/dev/null) || continue
    case "$name" in
      "Hot-Seat Play") return 0 ;;
      "File Has Changed") xdotool windowactivate --sync "$id" key Escape 2>/dev/null; return 1 ;;
      "Save As")
        saves_cancelled=$((saves_cancelled + 1))
        xdotool windowactivate --sync "$id" key Escape 2>/dev/null
        return 1 ;;
      "Ask Before Advancing" | "Phase Box" | *"Command Report") xdotool windowactivate --sync "$id" key Return 2>/dev/null; return 1 ;;
    esac
  done
  activate
  xdotool key ctrl+n
  return 1
}
check "cancel: the hand-over with its Save As cancelled tells the players" poll 600 ca_to_word
grab cancel-3-hand-over-word
check "cancel: the Save As were cancelled" [ "$saves_cancelled" -ge 1 ]
# The status bar's pane of the date, phase and control state, blank under the cover.
ca_status_pane=(1080 14 4 783)
check "cancel: the battle is covered while the players are told" uniform cancel-word-status ca_status_pane
box_keys "Hot-Seat Play" Return
poll 50 shut "^Hot-Seat Play$" || true
greeting=$(find_window 300 --name "^Hot-Seat Play$") || true
check "cancel: the Union player is greeted" [ -n "$greeting" ]
grab cancel-4-union-greeting
check "cancel: the Union player has the move after the hand-over" poll 300 next_player_moves cancel-5-union-next Escape
check "cancel: no hot-seat file was written" [ -z "$(ls "$out"/home/Saves/*.btt 2>/dev/null)" ]
grab cancel-6-union-view
activate
xdotool key alt+F4
box=$(find_window 300 --name "^File Has Changed$") || true
check "cancel: closing the unsaved hot-seat battle asks to save it" [ -n "$box" ]
grab cancel-7-close-asks
[ -n "$box" ] && box_keys "File Has Changed" n
check "cancel hot-seat: the program ends" poll 300 gone "$kdx"
gone "$kdx" && { wait "$kdx" 2>/dev/null || true; kdx=""; }
end_game
