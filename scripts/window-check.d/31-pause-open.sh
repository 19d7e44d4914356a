# A battle opened while the game is paused is not paused, and its status line says
# so: the computer goes on playing it, and no "(Paused)" stands in the status line.
#
# The computer plays both sides (-C) at the default speed. F9 pauses it; the
# battle is saved as it stands (File > Save As) and opened (File > Open, which
# offers it). The status line the opened battle shows is grabbed once its phase box
# is answered, and the computer goes on (the map or the status line changes). The
# same file opened again, with the game not paused, shows the same status line.
fresh_settings
(cd "$out/home" && exec ../../kdx -L1 -C Scenarios/kessick.scn >>"$out/kdx.log" 2>&1) &
kdx=$!
remember "$kdx"
status_line=(600 18 4 781)
corner=(300 120 190 120)
# po_try N TITLE BOUND: the File menu's N-th item chosen from the keyboard (F10,
# Down N times, Return), with the pointer off the window (over a toolbar button the
# status line names the button), a "File Has Changed" question answered No; false
# when the window TITLE does not show within BOUND polls (a command while the
# computer takes its step is refused).
po_try() {
  local id
  activate
  xdotool mousemove 1250 880
  xdotool key F10
  sleep 0.3
  for _ in $(seq "$1"); do xdotool key Down; done
  xdotool key Return
  if poll "$3" shows "^($2|File Has Changed)\$"; then
    id=$(xdotool search --onlyvisible --name "^File Has Changed$" 2>/dev/null | head -1) || true
    [ -n "$id" ] && xdotool windowactivate --sync "$id" key n 2>/dev/null
    poll 100 shows "^$2\$" && return 0
  fi
  xdotool key Escape
  return 1
}
# po_file N TITLE: po_try again until the window TITLE shows, false when it never
# does. The computer's steps end by themselves, and between two of them the
# command is taken.
po_file() {
  for _ in 1 2 3 4 5; do po_try "$1" "$2" 50 && return 0; done
  return 1
}
# po_paused N TITLE: as po_file while the game is paused. A pause that fell within
# a step holds that step, so every command that changes the battle stays refused:
# the game goes on (F9) for a moment and is paused again, until a pause falls
# between two steps.
po_paused() {
  for _ in $(seq 12); do
    po_try "$1" "$2" 20 && return 0
    activate
    xdotool key F9
    sleep 0.$((RANDOM % 9 + 1))
    xdotool key F9
  done
  return 1
}
# po_opened NAME: the battle offered by File > Open opened, its phase box answered,
# and the status line grabbed as NAME once it has settled.
po_opened() {
  check "$1: File > Open shows its dialog" po_file 2 Open
  box_keys Open Return
  box_keys "Phase Box" Return
  check "$1: the phase box is gone" poll 50 shut "^Phase Box$"
  poll 30 settled status_line || true
  piece "$1" status_line
  grab "$1-screen"
}
played() { changed_from opened-corner opened-corner-now corner || changed_from paused-open paused-open-now status_line; }

box_keys "Phase Box" Return
window=$(find_window 300 --name "^$main_title\$") || true
xdotool windowmove --sync "$window" 0 0
xdotool windowsize --sync "$window" 1200 800
activate
xdotool key F9
grab pause-1-paused
check "the battle is named while paused" po_paused 4 "Save As"
box_keys "Save As" ctrl+a
xdotool type pause.btl
xdotool key Return
check "the paused battle is saved" poll 100 test -s "$out/home/Saves/pause.btl"
po_opened paused-open
piece opened-corner corner
check "the computer plays on in the battle opened while paused" poll 300 played
grab pause-2-playing
po_opened running-open
check "the status line of the battle opened while paused is that of the battle opened running" \
  same paused-open running-open
quit_run "pause and open"
