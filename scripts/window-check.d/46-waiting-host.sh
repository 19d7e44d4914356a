# A host started from the File Selection Dialog starts its battle on a second
# window's key, and its chat window takes no line once host mode has ended.
#
# The host chooses Direct-Play Host and the demo in the start-up's File Selection
# Dialog and gives its name: its map stays empty, for it waits for a key. A second
# game window, in a copy of the game folder, calls it ("-c", 127.0.0.1) for the other
# side: it is told it commands its side and asked for the key, and its answer starts
# the host's battle (the New Scenario Dialog as shown), which both windows then hold.
# A chat line of the host shows in its chat window; then the host chooses Normal in
# File > Selection, which ends host mode: a line typed in the chat window after that
# shows nowhere as sent.
caller=""
# holds_battle PID: the process's main window is captioned with the battle's name.
holds_battle() { [ -n "$(of_pid "$1" "^$main_title\$")" ]; }
chat_open() { [ -n "$(of_pid "$1" "^Comm Dialog\$")" ]; }
if host_from_selection "waiting host"; then
  check "waiting host: the chat window opens" poll 100 chat_open "$kdx"
  grab waiting-host-1-waits
  check "waiting host: no battle is read before the key" never holds_battle "$kdx"
  caller_dials
  grab waiting-host-2-key-asked
  box_keys "Key Dialog" ctrl+a
  xdotool type vicksburg
  xdotool key Return
  box_keys "New Scenario Dialog" Return
  check "waiting host: the caller's key starts the host's battle" poll 300 holds_battle "$kdx"
  check "waiting host: the caller holds the battle" poll 300 holds_battle "$caller"
  box=$(find_window 100 --name "^Phase Box$") || true
  [ -n "$box" ] && xdotool windowactivate --sync "$box" key Return
  grab waiting-host-3-both-hold-it
  # The host's chat window: a line typed there shows as sent while hosting.
  chat=$(of_pid "$kdx" "^Comm Dialog\$")
  if [ -n "$chat" ]; then
    # Its inside's size, and where its top left corner lies on the screen (the
    # pointer put there tells: xdotool's own X and Y count the frame twice).
    eval "$(xdotool getwindowgeometry --shell "$chat")"
    chat_w=$WIDTH chat_h=$HEIGHT
    xdotool mousemove --window "$chat" 0 0
    eval "$(xdotool getmouselocation --shell)"
    chat_area=("$chat_w" "$chat_h" "$X" "$Y")
    xdotool windowactivate --sync "$chat"
    piece chat-before chat_area
    # The one-line input, above the check box and OK.
    xdotool mousemove --window "$chat" $((chat_w / 2)) $((chat_h - 80)) click 1
    xdotool type "hello from the host"
    xdotool key Return
    check "waiting host: a chat line shows as sent while hosting" poll 50 changed_from chat-before chat-sent chat_area
  else
    check "waiting host: the host's chat window stays open" false
  fi
  # File > Selection, Normal, the changed battle not saved, both sides as shown.
  window=$(of_pid "$kdx" "^$main_title\$")
  xdotool windowmove --sync "$window" 0 0
  activate
  piece file-menu-closed file_menu
  xdotool mousemove 15 9 click 1
  poll 30 changed_from file-menu-closed file-menu-leave file_menu || true
  xdotool mousemove 64 121 click 1
  selection=$(find_window 300 --name "^File Selection Dialog$") || true
  check "waiting host: File > Selection opens" [ -n "$selection" ]
  if [ -n "$selection" ]; then
    xdotool windowactivate --sync "$selection"
    poll 50 has_focus "$selection" || true
    xdotool mousemove --window "$selection" 179 41 click 1
    xdotool key Return
  fi
  box_keys "File Has Changed" n
  box_keys "A/I Selection Dialog" Return
  box=$(find_window 100 --name "^Phase Box$") || true
  [ -n "$box" ] && xdotool windowactivate --sync "$box" key Return
  if [ -n "$chat" ]; then
    poll 50 settled chat_area || true
    xdotool windowactivate --sync "$chat"
    piece chat-ended chat_area
    grab waiting-host-4-host-mode-left
    xdotool mousemove --window "$chat" $((chat_w / 2)) $((chat_h - 80)) click 1
    xdotool type "anyone there"
    xdotool key Return
    check "waiting host: after host mode ends nothing typed shows as sent" never changed_from chat-ended chat-after chat_area
    grab waiting-host-5-typed-after-the-end
  fi
fi
stop "$caller"
caller=""
quit_run "waiting host run"
