# An agreed ending by e-mail stays ended on both machines, each turn played in a
# game folder of its own from the file of the turn before.
#
# The Rebel ends his first turn; the Union proposes "Confederate Minor Defeat"
# (Modes > Place PBEM or AI Termination Bid, the second level down) and ends his
# turn; the Rebel is told of the bid, accepts it (Modes > Respond, Accept), which
# saves the file, and a second bid of his is refused: no bid dialog opens. The
# Union, who plays the last phase, may neither bid nor answer; Next ends the battle
# with the agreement's box, the victory screen and the Victory report, and the
# last turn's file is sent. The Rebel reads it: the battle ends there too, with no
# bid announced (no PBEM Message box at all); his bid is refused; File > Save
# writes the ended battle, and the window closes without the save question. The
# battle lines of the files carry the agreed level (3, seen from the Union) and,
# after the end, the end mark. After the end a Save As on the Union's machine
# (copy.bte) is no turn to send: its box is the one of the Rebel's save ("End of
# Play-by-Email game"), not the last turn's ("ready to be E-Mailed"), it holds no
# turn (one record: the ended battle), and the last turn's file is as it was sent.
# The copy, opened in a fresh folder, shows the ending at once, offers no replay,
# and Ctrl+N asks nothing: the battle has ended.
ae_home() {
  rm -rf "$out/$1"
  cp -r "$out/home" "$out/$1"
  rm -rf "$out/$1/Saves" "$out/$1/Logs"
  mkdir -p "$out/$1/Saves"
  [ -z "${2:-}" ] || cp "$2" "$out/$1/Saves/"
}
# ae_start FOLDER ARGS...: kdx started in that game folder with fresh settings.
ae_start() {
  local folder=$1
  shift
  fresh_settings
  (cd "$out/$folder" && exec ../../kdx -L1 "$@" >>"$out/kdx.log" 2>&1) &
  kdx=$!
  remember "$kdx"
}
# The titles of the boxes that ae_answer answered, one a line.
ae_seen=$out/ae-boxes-seen.txt
# ae_answer SAVE [UNTIL]: a box up is answered (Save As with the name SAVE, the
# replay question with No, the Victory Dialog grabbed before its OK, the others
# with Return or Escape); false when none of those is up. A box whose title
# matches UNTIL is left standing for the caller, and the status is 2.
ae_answer() {
  local save=$1 until=${2:-} id name
  for id in $(xdotool search --onlyvisible --name '.' 2>/dev/null); do
    name=$(xdotool getwindowname "$id" 2>/dev/null) || continue
    [ -n "$until" ] && [[ $name =~ $until ]] && return 2
    case "$name" in
      "Save As")
        echo "$name" >>"$ae_seen"
        xdotool windowactivate --sync "$id" 2>/dev/null
        xdotool key ctrl+a type "$save"
        xdotool key Return
        return 0 ;;
      "Victory Dialog")
        echo "$name" >>"$ae_seen"
        grab "victory-$save"
        xdotool windowactivate --sync "$id" key Return 2>/dev/null
        return 0 ;;
      "Replay Message")
        echo "$name" >>"$ae_seen"
        xdotool windowactivate --sync "$id" key n 2>/dev/null
        return 0 ;;
      "Arrived Dialog")
        echo "$name" >>"$ae_seen"
        xdotool windowactivate --sync "$id" key Escape 2>/dev/null
        return 0 ;;
      "Phase Box" | "Ask Before Advancing" | "Play by E-Mail" | "PBEM Message" | *"Command Report")
        echo "$name" >>"$ae_seen"
        xdotool windowactivate --sync "$id" key Return 2>/dev/null
        return 0 ;;
    esac
  done
  return 1
}
# ae_step SAVE UNTIL: one step of a turn: true once a box whose title matches
# UNTIL is up; else a box up is answered (ae_answer), or the main window takes
# Ctrl+N. A box that comes up between the two looks is not answered: ae_answer
# leaves it for the caller.
ae_step() {
  local answered=0
  shows "$2" && return 0
  ae_answer "$1" "$2" || answered=$?
  [ "$answered" = 2 ] && return 0
  [ "$answered" = 0 ] && return 1
  window=$(xdotool search --onlyvisible --name "^$main_title\$" 2>/dev/null | head -1) || true
  [ -n "$window" ] && xdotool windowactivate --sync "$window" key ctrl+n 2>/dev/null
  return 1
}
# ae_quiet SAVE: the boxes up answered as ae_answer answers them, no Ctrl+N; true
# once none has come for a second.
ae_calm=0
ae_quiet_step() {
  if ae_answer "$1" || ! shows "^$main_title\$"; then
    ae_calm=0
    return 1
  fi
  [ $((++ae_calm)) -ge 10 ]
}
ae_quiet() {
  ae_calm=0
  poll 600 ae_quiet_step "$1" || true
}
# ae_modes Y: the item at height Y of the main window's Modes menu chosen.
ae_modes() {
  window=$(find_window 300 --name "^$main_title\$") || {
    echo "window-check: the main window never showed"
    failed=1
    return 0
  }
  xdotool windowmove --sync "$window" 0 0
  xdotool windowactivate --sync "$window"
  xdotool mousemove 385 9 click 1
  sleep 0.3
  xdotool mousemove 450 "$1" click 1
}
ae_bid_y=211 ae_respond_y=233
# ae_refused WHAT Y TITLE GRAB: the Modes item opens no dialog TITLE (it was
# refused in the status line, which the grab GRAB shows).
ae_refused() {
  ae_modes "$2"
  check "$1 opens no \"$3\"" never shows "^$3\$"
  grab "$4"
  close_box "$3" Escape
}
ae_no_question() {
  check "$1: the window closes without the save question" poll 300 gone "$kdx"
  if ! gone "$kdx"; then
    grab "asked-to-save"
    quit_run "$1"
  fi
  wait "$kdx" 2>/dev/null || true
  kdx=""
}
ae_line() { sed -n 2p "$1" 2>/dev/null; }
# ae_records FILE: the records of the file's replay section.
ae_records() { sed -n '/^----- PEM Middle -----$/,/^----- PEM Trailer -----$/p' "$1" 2>/dev/null | grep -c '|$'; }
# ae_box NAME: the PBEM Message box, once it shows and is drawn, kept as NAME.png
# (its window alone), then answered with Return.
ae_box() {
  local id
  id=$(find_window 300 --name '^PBEM Message$') || {
    echo "window-check: \"PBEM Message\" never showed"
    failed=1
    return 0
  }
  rm -f "$out/$1.png"
  for _ in $(seq 30); do
    import -window "$id" "$out/$1-now.png" 2>/dev/null || true
    [ -f "$out/$1.png" ] && same "$1" "$1-now" && break
    mv "$out/$1-now.png" "$out/$1.png" 2>/dev/null || true
    sleep 0.1
  done
  grab "$1-screen"
  xdotool windowactivate --sync "$id" key Return 2>/dev/null || true
}
# ae_file_item DOWNS: the File menu opened with a click and its item DOWNS down chosen.
ae_file_item() {
  ae_main
  xdotool mousemove 15 9 click 1
  sleep 0.3
  for _ in $(seq "$1"); do xdotool key Down; done
  xdotool key Return
}
# ae_main [KEYS...]: the main window, once it shows, is activated and takes the keys.
ae_main() {
  window=$(find_window 300 --name "^$main_title\$") || return 0
  xdotool windowactivate --sync "$window" 2>/dev/null || true
  [ $# = 0 ] || xdotool key "$@"
}
: >"$ae_seen"

# The Rebel's first turn, from the demo as shipped: the arrival made at once in the
# run's demo would bring up its own dialog in the Union's turn.
ae_home ae-rebel
cp game/Scenarios/kessick.scn "$out/ae-rebel/Scenarios/"
ae_start ae-rebel -e kessick.scn
play_rebel "agreed end"
check "agreed end: the Rebel's turn is sent" poll 600 ae_step r1.bte '^PBEM Message$'
box_keys "PBEM Message" Return
quit_run "agreed end, the Rebel's first turn"

# The Union bids.
ae_home ae-union "$out/ae-rebel/Saves/r1.bte"
ae_start ae-union -e -o Saves/r1.bte
box_keys "Replay Message" n
ae_quiet u1.bte
ae_modes "$ae_bid_y"
check "agreed end: the bid dialog opens" poll 100 shows "^PBEM Termination Bid Dialog\$"
box_keys "PBEM Termination Bid Dialog" Down Down
grab bid-proposed
xdotool key Return
check "agreed end: the Union's turn with the bid is sent" poll 600 ae_step u1.bte '^PBEM Message$'
check "agreed end: the bid travels" [ "$(ae_line "$out/ae-union/Saves/u1.bte")" = "1 1 1 -1" ]
box_keys "PBEM Message" Return
quit_run "agreed end, the Union's bid"

# The Rebel accepts.
ae_home ae-rebel2 "$out/ae-union/Saves/u1.bte"
ae_start ae-rebel2 -e -o Saves/u1.bte
box_keys "Replay Message" n
check "agreed end: the Rebel is told of the bid" poll 300 shows "^PBEM Message\$"
grab told-of-bid
ae_quiet a1.bte
ae_modes "$ae_respond_y"
check "agreed end: the response dialog opens" poll 100 shows "^Bid Response Dialog\$"
grab respond
box_keys "Bid Response Dialog" Return
box_keys "Save As" ctrl+a
xdotool type a1.bte
xdotool key Return
check "agreed end: the accept is saved" poll 300 test -s "$out/ae-rebel2/Saves/a1.bte"
ae_quiet a1.bte
check "agreed end: the accept carries the agreed level" [ "$(ae_line "$out/ae-rebel2/Saves/a1.bte")" = "1 0 -1 -1 3" ]
ae_refused "agreed end: the Rebel's bid after his accept" "$ae_bid_y" "PBEM Termination Bid Dialog" \
  refused-rebel-bid-agreed
quit_run "agreed end, the Rebel's accept"

# The Union plays the last phase.
ae_home ae-union2 "$out/ae-rebel2/Saves/a1.bte"
ae_start ae-union2 -e -o Saves/a1.bte
box_keys "Replay Message" n
ae_quiet last.bte
ae_refused "agreed end: the Union's bid in the last phase" "$ae_bid_y" "PBEM Termination Bid Dialog" \
  refused-union-bid-agreed
ae_refused "agreed end: the Union's answer in the last phase" "$ae_respond_y" "Bid Response Dialog" \
  refused-union-answer-agreed
: >"$ae_seen"
check "agreed end: the Union's Next ends the battle and sends the last turn" \
  poll 900 ae_step last.bte '^PBEM Message$'
check "agreed end: the Union saw the Victory report" grep -q "^Victory Dialog$" "$ae_seen"
ae_box ready-box
check "agreed end: the last turn is marked ended" [ "$(ae_line "$out/ae-union2/Saves/last.bte")" = "1 1 -1 -1 3 1" ]
ae_refused "agreed end: the Union's bid after the end" "$ae_bid_y" "PBEM Termination Bid Dialog" \
  refused-union-bid-ended
# File > Save As, the fourth item of the File menu.
cp "$out/ae-union2/Saves/last.bte" "$out/last-sent.bte"
ae_file_item 4
box_keys "Save As" ctrl+a
xdotool type copy.bte
xdotool key Return
check "agreed end: the Union's battle after the end is saved" poll 300 test -s "$out/ae-union2/Saves/copy.bte"
ae_box copy-box
check "agreed end: the Union's copy is not said to be ready to be e-mailed" bash -c "! compare -metric AE '$out/ready-box.png' '$out/copy-box.png' null: >/dev/null 2>&1"
check "agreed end: the Union's copy is marked ended" [ "$(ae_line "$out/ae-union2/Saves/copy.bte")" = "1 1 -1 -1 3 1" ]
check "agreed end: the Union's copy holds no turn" [ "$(ae_records "$out/ae-union2/Saves/copy.bte")" = 1 ]
check "agreed end: the last turn's file keeps its turn" cmp -s "$out/last-sent.bte" "$out/ae-union2/Saves/last.bte"
check "agreed end: the last turn's file holds the turn" [ "$(ae_records "$out/ae-union2/Saves/last.bte")" -gt 1 ]
ae_main alt+F4
ae_no_question "agreed end, the Union's end"

# The Rebel reads the last turn: the battle ends, nothing is asked.
ae_home ae-rebel3 "$out/ae-union2/Saves/last.bte"
ae_start ae-rebel3 -e -o Saves/last.bte
: >"$ae_seen"
check "agreed end: the Rebel's battle ends after the last turn" \
  poll 900 ae_step after.bte '^Victory Dialog$'
grab rebel-ending
box_keys "Victory Dialog" Return
ae_quiet after.bte
check "agreed end: the Rebel is told of no bid and asked for no file" bash -c "! grep -q '^PBEM Message$' '$ae_seen'"
ae_refused "agreed end: the Rebel's bid after the end" "$ae_bid_y" "PBEM Termination Bid Dialog" \
  refused-rebel-bid-ended
# File > Save, the third item of the File menu.
ae_file_item 3
box_keys "Save As" ctrl+a
xdotool type after.bte
xdotool key Return
check "agreed end: the ended battle is saved" poll 300 test -s "$out/ae-rebel3/Saves/after.bte"
ae_box rebel-after-box
check "agreed end: the Union's copy and the Rebel's save say the same" same copy-box rebel-after-box
ae_quiet after.bte
check "agreed end: the saved battle is marked ended" [ "$(ae_line "$out/ae-rebel3/Saves/after.bte")" = "1 0 -1 -1 3 1" ]
check "agreed end: the saved battle holds no turn" [ "$(ae_records "$out/ae-rebel3/Saves/after.bte")" = 1 ]
ae_main alt+F4
ae_no_question "agreed end, the Rebel's end"

# The Union's battle saved after the end opens ended.
ae_home ae-reopen "$out/ae-union2/Saves/copy.bte"
ae_start ae-reopen -e -o Saves/copy.bte
: >"$ae_seen"
check "agreed end: the saved battle opens with its ending" poll 900 ae_step reopen.bte '^Victory Dialog$'
grab reopened-ending
box_keys "Victory Dialog" Return
ae_quiet reopen.bte
check "agreed end: the saved battle offers no replay" bash -c "! grep -q '^Replay Message$' '$ae_seen'"
ae_main ctrl+n
check "agreed end: Next asks nothing once the battle has ended" never shows "^Ask Before Advancing\$"
grab reopened-next
close_box "Ask Before Advancing" Escape
ae_main alt+F4
ae_no_question "agreed end, the saved battle reopened"
