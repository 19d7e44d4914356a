# A dialog whose placement is kept opens where the player left it: the Victory
# Dialog (Alt+Y), opened five times, is each time at one place, its frame (the
# window manager's, with the title bar) where it was; moved by a drag of its title
# bar, it opens there next; after a restart of the game with the same settings it
# opens there again, and the settings keep the frame's position. Each opening is
# also seen on the screen: the piece of the screen the frame covered at the first
# opening (after the drag, at the drag's end) shows the same dialog, title bar and
# all, pixel for pixel.
title="^Victory Dialog$"
# frame_of WINDOW: "x y w h" of the frame around the window: its ancestor just
# below the root window, as the window manager made it (the window itself when no
# window manager frames it).
frame_of() {
  local id=$1 tree parent root
  while :; do
    tree=$(xwininfo -tree -id "$id" 2>/dev/null) || return 1
    root=$(sed -n 's/^ *Root window id: \(0x[0-9a-f]*\).*/\1/p' <<<"$tree")
    parent=$(sed -n 's/^ *Parent window id: \(0x[0-9a-f]*\).*/\1/p' <<<"$tree")
    [ -n "$parent" ] || return 1
    [ "$parent" = "$root" ] && break
    id=$parent
  done
  xwininfo -id "$id" 2>/dev/null | awk '
    /Absolute upper-left X/ { x = $4 } /Absolute upper-left Y/ { y = $4 }
    /^ *Width:/ { w = $2 } /^ *Height:/ { h = $2 } END { print x, y, w, h }'
}
# victory_frame: true once the Victory Dialog shows in a frame of the window
# manager (taller than the dialog: the title bar); sets fx fy fw fh to the frame's.
victory_frame() {
  local id
  id=$(xdotool search --onlyvisible --name "$title" 2>/dev/null | head -1) || return 1
  [ -n "$id" ] || return 1
  frame=$(frame_of "$id") || return 1
  read -r fx fy fw fh <<<"$frame"
  [ "$(xwininfo -id "$id" | sed -n 's/^ *Height: //p')" -lt "$fh" ]
}
# open_victory: Alt+Y to the main window; true once the dialog is framed, and
# then drawn (two grabs of its frame's piece a poll apart equal).
open_victory() {
  activate
  xdotool key alt+y
  poll 100 victory_frame || return 1
  dialog=("$fw" "$fh" "$fx" "$fy")
  rm -f "$out/settle-last.png"
  poll 50 settled dialog || true
}
close_victory() { close_box "${title:1:-1}" Escape; }
# opened_at NAME X Y: the dialog opened, its frame at (X, Y), its picture there
# (kept as NAME) the same as the first opening's.
opened_at() {
  open_victory || return 1
  crop "$1" "$2" "$3" "$fw" "$fh"
  local at="$fx,$fy"
  close_victory
  [ "$at" = "$2,$3" ] && same first "$1"
}
# drag_to X Y AT: the pointer (its button held) moved to (X, Y), by way of a pixel
# before it so that the window manager sees a motion; true once the frame is at AT.
drag_to() { xdotool mousemove "$(($1 - 1))" "$2" mousemove "$1" "$2" && victory_frame && [ "$fx,$fy" = "$3" ]; }
# kept_at X Y: the settings keep (X, Y) as the Victory Dialog's position.
kept_at() { grep -qx "Victory\(Dialog\|Leader\)_POS_X=$1" "$settings" && grep -qx "Victory\(Dialog\|Leader\)_POS_Y=$2" "$settings"; }

if start_game; then
  main_window
  if open_victory; then
    x=$fx y=$fy
    echo "window-check: the Victory Dialog opens with its frame at $x,$y"
    crop first "$x" "$y" "$fw" "$fh"
    grab placement-1-first
    close_victory
    for n in 2 3 4 5; do
      check "the Victory Dialog opens where it was (opening $n)" opened_at "opening-$n" "$x" "$y"
    done
    # A drag of the title bar, 10 pixels below the frame's top, by 150 and 90
    # pixels; the frame follows the pointer.
    open_victory || true
    px=$((x + fw / 2)) py=$((y + 10))
    xdotool mousemove "$px" "$py" mousedown 1
    poll 30 drag_to $((px + 150)) $((py + 90)) "$((x + 150)),$((y + 90))" || true
    xdotool mouseup 1
    victory_frame || true
    check "a drag of the title bar moves the Victory Dialog" [ "$fx,$fy" = "$((x + 150)),$((y + 90))" ]
    grab placement-2-dragged
    x=$fx y=$fy
    crop first "$x" "$y" "$fw" "$fh"
    close_victory
    check "the Victory Dialog opens where the drag left it" opened_at after-drag "$x" "$y"
    check "the Victory Dialog opens there again" opened_at after-drag-2 "$x" "$y"
    end_game
    check "the settings keep the frame's position" kept_at "$x" "$y"
    if start_game; then
      main_window
      check "after a restart the Victory Dialog opens where it was left" opened_at restarted "$x" "$y"
      grab placement-3-restarted
      check "after a restart it opens there again" opened_at restarted-2 "$x" "$y"
    fi
  else
    check "the Victory Dialog opens on Alt+Y" false
  fi
  end_game
fi
