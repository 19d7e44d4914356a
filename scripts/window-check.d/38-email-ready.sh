# An enciphered e-mail turn ended after a save in its middle is whole under its
# name while the game says it is ready to be mailed, unchanged after OK and Exit,
# and the copy taken then is the opponent's to play in a fresh game folder.
#
# Play by e-mail with PBEM Encryption on, as the Rebel side: File > Save in the middle
# of the turn (Save As names the file, the Key Dialog takes the Rebel key), then File >
# Exit. The file opened again with "-e -o" and the key, the turn ended with Next: while
# the box "Battle file is ready to be E-Mailed to your opponent" (PBEM Message) is up,
# the file is copied as a player would attach it. After OK and File > Exit the file
# is byte for byte that copy. The copy, opened by the opponent in a fresh game folder,
# asks for no key, offers the Rebel's replay, and the Union player has the move.
mail_home=$out/home-mail
mail_opponent=$out/home-mail-opponent
mail_file=$mail_home/Saves/f9.bte
mail_copy=$out/f9-while-ready.bte
for folder in "$mail_home" "$mail_opponent"; do
  rm -rf "$folder"
  cp -r "$out/home" "$folder"
  rm -rf "$folder/Saves" "$folder/Logs"
  mkdir -p "$folder/Saves"
done
printf "[Options]\nintro=0\nblink=0\nencrypt=1\n" >"$settings"
# mail_start FOLDER ARGS...: kdx started in that game folder.
mail_start() {
  local folder=$1
  shift
  (cd "$folder" && exec ../../kdx -L1 "$@" >>"$out/kdx.log" 2>&1) &
  kdx=$!
  remember "$kdx"
}
# mail_file_menu KEYS...: the File menu opened with a click, the keys chose its item.
mail_file_menu() {
  window=$(find_window 300 --name "^$main_title\$") || true
  [ -n "$window" ] || return 0
  xdotool windowmove --sync "$window" 0 0
  activate
  piece mail-menu-closed file_menu
  xdotool mousemove 15 9 click 1
  poll 30 changed_from mail-menu-closed mail-menu-open file_menu || true
  xdotool key "$@"
}
# mail_exit NAME: File > Exit; no save question; the program ends with 0.
mail_exit() {
  mail_file_menu Up Return
  check "$1: the program ends without a save question" poll 300 gone "$kdx"
  local code=none
  if gone "$kdx"; then
    code=0
    wait "$kdx" || code=$?
    kdx=""
  else
    grab "mail-not-ended-${1// /-}"
    quit_run "$1"
  fi
  check "$1: it ends with 0" [ "$code" = 0 ]
}
mail_start "$mail_home" -e kessick.scn
play_rebel "e-mail file"
# File > Save, the third item.
mail_file_menu Down Down Down Return
box_keys "Save As" ctrl+a
xdotool type "f9.bte"
xdotool key Return
box_keys "Key Dialog" ctrl+a
xdotool type "rebel key"
xdotool key Return
check "e-mail file: saved in the middle of the turn" poll 300 test -s "$mail_file"
grab 18-mail-saved
mail_exit "e-mail file, the saving run"

# mail_to_ready: one step towards the ready box; true once it is up.
mail_to_ready() {
  local id name
  for id in $(xdotool search --onlyvisible --name '.' 2>/dev/null); do
    name=$(xdotool getwindowname "$id" 2>/dev/null) || continue
    case "$name" in
      "PBEM Message") return 0 ;;
      "Key Dialog")
        xdotool windowactivate --sync "$id" 2>/dev/null
        xdotool key ctrl+a type "rebel key"
        xdotool key Return
        return 1 ;;
      "Ask Before Advancing" | "Phase Box" | "Play by E-Mail" | *"Command Report")
        xdotool windowactivate --sync "$id" key Return 2>/dev/null
        return 1 ;;
      "Save As" | "Error"* | "File Has Changed")
        echo "window-check: e-mail file: \"$name\" came on the way to the end of the turn"
        grab "mail-unexpected-${name// /-}"
        failed=1
        xdotool windowactivate --sync "$id" key Escape 2>/dev/null
        return 1 ;;
    esac
  done
  window=$(xdotool search --onlyvisible --name "^$main_title\$" 2>/dev/null | head -1) || true
  [ -n "$window" ] && xdotool windowactivate --sync "$window" key ctrl+n 2>/dev/null
  return 1
}
printf "[Options]\nintro=0\nblink=0\nencrypt=1\n" >"$settings"
mail_start "$mail_home" -e -o Saves/f9.bte
ready=no
poll 600 mail_to_ready && ready=yes
check "e-mail file: the turn ends with the box that the file is ready" [ "$ready" = yes ]
if [ "$ready" = yes ]; then
  cp "$mail_file" "$mail_copy"
  grab 19-mail-ready
  box_keys "PBEM Message" Return
  poll 50 shut '^PBEM Message$' || true
fi
# mail_whole FILE: an enciphered turn file from its header to its trailer.
mail_whole() {
  [ "$(head -1 "$1" 2>/dev/null)" = "----- PEMX Header -----" ] &&
    [ "$(tail -1 "$1")" = "----- PEM Trailer -----" ]
}
check "e-mail file: the copy taken while the box is up is a whole enciphered file" mail_whole "$mail_copy"
mail_exit "e-mail file, the run that ends the turn"
check "e-mail file: after OK and Exit the file is the copy taken while the box was up" \
  cmp -s "$mail_file" "$mail_copy"

# The opponent, in a fresh game folder with fresh settings.
cp "$mail_copy" "$mail_opponent/Saves/f9.bte"
fresh_settings
mail_start "$mail_opponent" -e -o Saves/f9.bte
# mail_first_box: the first of the boxes that the opponent's read can bring up.
mail_first_box() {
  local id name
  for id in $(xdotool search --onlyvisible --name '.' 2>/dev/null); do
    name=$(xdotool getwindowname "$id" 2>/dev/null) || continue
    case "$name" in
      "Replay Message" | "Key Dialog" | "Error reading battle file" | "Phase Box")
        echo "$name"
        return 0 ;;
    esac
  done
  return 1
}
first=$(poll 600 mail_first_box) || true
grab 20-mail-opponent-opens
check "e-mail file: the opponent is offered the Rebel's replay, no key asked (\"$first\")" [ "$first" = "Replay Message" ]
[ "$first" = "Replay Message" ] && box_keys "Replay Message" n
# mail_union_moves: one step into the Union player's turn; true, with its title, once a
# box is up that only the side with the move gets: Next's question, or the Arrived
# Dialog of the reinforcements waiting (both refused under remote control).
mail_union_moves() {
  local id name
  for id in $(xdotool search --onlyvisible --name '.' 2>/dev/null); do
    name=$(xdotool getwindowname "$id" 2>/dev/null) || continue
    case "$name" in
      "Ask Before Advancing" | "Arrived Dialog")
        echo "$name"
        return 0 ;;
      *"Command Report" | "Phase Box")
        xdotool windowactivate --sync "$id" key Return 2>/dev/null
        return 1 ;;
    esac
  done
  window=$(xdotool search --onlyvisible --name "^$main_title\$" 2>/dev/null | head -1) || true
  [ -n "$window" ] && xdotool windowactivate --sync "$window" key ctrl+n 2>/dev/null
  return 1
}
moves=$(poll 300 mail_union_moves) || true
grab 21-mail-opponent-moves
check "e-mail file: the Union player has the move (\"$moves\")" [ -n "$moves" ]
[ -n "$moves" ] && box_keys "$moves" Escape
quit_run "e-mail file, the opponent's run"
