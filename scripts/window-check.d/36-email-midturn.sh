# A play-by-e-mail turn saved in its middle is opened again in a fresh game folder.
#
# Play by e-mail as the Rebel side (the side that moves first), Next and OK: the
# automatic save asks for a name and writes the file in the middle of the turn.
# Opened in a fresh game folder as the opponent opens it, it goes on with that
# turn: no error box, the phase box, and the program ends when closed (end_run).
rm -rf "$out/home/Saves"
mkdir -p "$out/home/Saves"
(cd "$out/home" && exec ../../kdx -L1 -e kessick.scn >>"$out/kdx.log" 2>&1) &
kdx=$!
remember "$kdx"
play_rebel "e-mail"
window=$(find_window 300 --name "^$main_title\$") || true
activate
xdotool key ctrl+n
box_keys "Ask Before Advancing" Return
box_keys "Save As" ctrl+a
xdotool type "turn1.bte"
xdotool key Return
check "e-mail: the turn is saved in its middle" poll 300 test -s "$out/home/Saves/turn1.bte"
check "e-mail: the file holds the Rebel's own turn" [ "$(sed -n 2p "$out/home/Saves/turn1.bte")" = "0 1 -1 -1" ]
grab 16-email-saved
check "e-mail: the program ends" poll 600 end_run
wait "$kdx" 2>/dev/null || true
rm -rf "$out/home2"
cp -r "$out/home" "$out/home2"
rm -rf "$out/home2/Saves" "$out/home2/Logs"
mkdir -p "$out/home2/Saves"
cp "$out/home/Saves/turn1.bte" "$out/home2/Saves/"
fresh_settings
(cd "$out/home2" && exec ../../kdx -L1 -e -o Saves/turn1.bte >>"$out/kdx.log" 2>&1) &
kdx=$!
remember "$kdx"
box=$(find_window 300 --name "^Phase Box$") || true
grab 17-email-read-back
check "e-mail: the file read back goes on with the turn" [ -n "$box" ]
check "e-mail: no error box" [ -z "$(xdotool search --onlyvisible --name "^Error reading battle file$" 2>/dev/null)" ]
[ -n "$box" ] && xdotool windowactivate --sync "$box" key Return
check "e-mail read back: the program ends" poll 600 end_run
if gone "$kdx"; then
  code=0
  wait "$kdx" || code=$?
  kdx=""
  check "e-mail read back: it ends with 0" [ "$code" = 0 ]
fi
