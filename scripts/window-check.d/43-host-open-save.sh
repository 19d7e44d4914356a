# A host whose battle runs opens a network save that the battle's key does not
# open (File > Open): it waits for the save's key, and a caller's key starts it.
#
# The host (a real window) starts the demo and hosts it (Modes > Direct-Play Host).
# A second real window calls it for the other side: its player is asked for the
# key and gives "vicksburg", and the host saves the battle as a network save (File >
# Save As, locked.btx). The caller quits and the host hosts anew (Modes >
# Direct-Play Host twice), which forgets the key. File > Open of locked.btx: a box
# says the save opens only with the key it was saved with, and the map stays empty
# (no battle's name in the caption). The caller calls again: he is asked for the
# key on joining, and his key starts the save on both windows.
caller=""
# os_file N TITLE: the host's File menu's N-th item chosen from the keyboard (F10,
# Down N times, Return), a "File Has Changed" question answered No, until the
# window TITLE shows; false when it never does.
os_file() {
  local id
  for _ in 1 2 3 4 5; do
    activate
    xdotool mousemove 1250 880 key F10
    sleep 0.3
    for _ in $(seq "$1"); do xdotool key Down; done
    xdotool key Return
    if poll 50 shows "^($2|File Has Changed)\$"; then
      id=$(xdotool search --onlyvisible --name "^File Has Changed$" 2>/dev/null | head -1) || true
      [ -n "$id" ] && xdotool windowactivate --sync "$id" key n 2>/dev/null
      poll 100 shows "^$2\$" && return 0
    fi
    xdotool key Escape
  done
  return 1
}
# os_host: Modes > Direct-Play Host with the name as offered; its chat window shows.
os_host() {
  modes_item "$window" 31 "Player Dialog" || true
  pid_key "$kdx" "Player Dialog" Return
  poll 100 pid_shows "$kdx" "Comm Dialog" || true
}
# os_call: the caller's window dials the host for the other side, as offered.
os_call() {
  (cd "$out/home-caller" && exec ../../kdx -L1 -c >>"$out/kdx-caller.log" 2>&1) &
  caller=$!
  remember "$caller"
  pid_key "$caller" "Player Dialog" Return
  pid_key "$caller" "IP Address Dialog" ctrl+a
  xdotool type 127.0.0.1
  xdotool key Return
}
holds_battle() { [ -n "$(of_pid "$1" "^$main_title\$")" ]; }
no_battle() { ! holds_battle "$1"; }

fresh_settings
rm -rf "$out/home-caller"
cp -r "$out/home" "$out/home-caller"
(cd "$out/home" && exec ../../kdx -L1 Scenarios/kessick.scn >>"$out/kdx.log" 2>&1) &
kdx=$!
remember "$kdx"
box_keys "A/I Selection Dialog" Return
box_keys "Phase Box" Return
main_window
os_host
os_call
# The caller commands the other side and is asked for the battle's key.
pid_key "$caller" "Multi-Player Message" Return
pid_key "$caller" "Key Dialog" ctrl+a
xdotool type vicksburg
xdotool key Return
check "host opens a save: the host is told of the caller's key" poll 300 pid_shows "$kdx" "Modem Message"
pid_key "$kdx" "Modem Message" Return
check "host opens a save: File > Save As asks for the name" os_file 4 "Save As"
box_keys "Save As" ctrl+a
xdotool type locked.btx
xdotool key Return
check "host opens a save: the network save is written" poll 100 test -s "$out/home/Saves/locked.btx"
stop "$caller"
caller=""
# The boxes of the caller's leaving, then host mode left and taken up again.
for _ in 1 2 3; do
  poll 50 pid_shows "$kdx" "Multi-Player Message" || break
  pid_key "$kdx" "Multi-Player Message" Return
done
modes_item "$window" 31 "File Has Changed" && pid_key "$kdx" "File Has Changed" n
poll 100 pid_shut "$kdx" "Comm Dialog" || true
os_host
grab host-open-save-1-hosting-again
check "host opens a save: File > Open asks for the file" os_file 2 "Open"
box_keys "Open" ctrl+a
xdotool type locked.btx
xdotool key Return
check "host opens a save: a box says the save waits for its key" poll 100 pid_shows "$kdx" "Modem Message"
grab host-open-save-2-waits
pid_key "$kdx" "Modem Message" Return
check "host opens a save: the host shows no battle while it waits" poll 50 no_battle "$kdx"
check "host opens a save: no battle is read before the key" never holds_battle "$kdx"
os_call
pid_key "$caller" "Multi-Player Message" Return
pid_key "$caller" "Key Dialog" ctrl+a
xdotool type vicksburg
xdotool key Return
check "host opens a save: the caller's key starts the save on the host" poll 300 holds_battle "$kdx"
check "host opens a save: the caller holds the save's battle" poll 300 holds_battle "$caller"
grab host-open-save-3-started
stop "$caller"
caller=""
quit_run "host opens a save run"
