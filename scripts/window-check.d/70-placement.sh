# A dialog whose placement is kept opens where the player left it: the Victory
# Dialog (Alt+Y), opened five times, is each time at one place, its frame (the
# window manager's, with the title bar) where it was; moved by a drag of its title
# bar, it opens there next; after a restart of the game with the same settings it
# opens there again, and the settings keep the frame's position. Each opening is
# also seen on the screen: the piece of the screen the frame covered at the first
# opening (after the drag, at the drag's end) shows the same dialog, title bar and
# all, pixel for pixel.
#
# Then the window manager's own moves, which tell the game only where the window
# ended: a drag with Alt held anywhere on the window, and the keyboard move of the
# window menu (Alt+space, Move, the arrow keys, Return; the check's window manager
# is given Alt+space for its window menu for this). The Victory Dialog and the
# Parameter Data Dialog (F3, kept for the battle's life, so each opening shows the
# same window again) are each moved both ways, and after each move they open where
# the move left them, frame and picture, every time, and the settings keep the
# frame's position after each closing.

# The dialog the helpers below work on: its title, the key that opens it and the
# name its place has in the settings (a pattern).
title="^Victory Dialog$" key=alt+y kept="Victory\(Dialog\|Leader\)"
victory() { title="^Victory Dialog$" key=alt+y kept="Victory\(Dialog\|Leader\)"; }
parameters() { title="^Parameter Data Dialog$" key=F3 kept=ParameterDialog; }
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
# dialog_frame: true once the dialog shows in a frame of the window manager
# (taller than the dialog: the title bar); sets fx fy fw fh to the frame's.
dialog_frame() {
  local id
  id=$(xdotool search --onlyvisible --name "$title" 2>/dev/null | head -1) || return 1
  [ -n "$id" ] || return 1
  frame=$(frame_of "$id") || return 1
  read -r fx fy fw fh <<<"$frame"
  [ "$(xwininfo -id "$id" | sed -n 's/^ *Height: //p')" -lt "$fh" ]
}
# open_dialog: its key to the main window; true once the dialog is framed, and
# then drawn (two grabs of its frame's piece a poll apart equal).
open_dialog() {
  activate
  xdotool key "$key"
  poll 100 dialog_frame || return 1
  dialog=("$fw" "$fh" "$fx" "$fy")
  rm -f "$out/settle-last.png"
  poll 50 settled dialog || true
}
close_dialog() { close_box "${title:1:-1}" Escape; }
# opened_at NAME X Y: the dialog opened, its frame at (X, Y), its picture there
# (kept as NAME) the same as the first opening's.
opened_at() {
  open_dialog || return 1
  crop "$1" "$2" "$3" "$fw" "$fh"
  local at="$fx,$fy"
  close_dialog
  [ "$at" = "$2,$3" ] && same first "$1"
}
# drag_to X Y AT: the pointer (its button held) moved to (X, Y), by way of a pixel
# before it so that the window manager sees a motion; true once the frame is at AT.
drag_to() { xdotool mousemove "$(($1 - 1))" "$2" mousemove "$1" "$2" && dialog_frame && [ "$fx,$fy" = "$3" ]; }
# kept_at TEMPLATE X Y: the settings keep (X, Y) as the position of the dialog
# kept under the template name (a pattern).
kept_at() { grep -qx "$1_POS_X=$2" "$settings" && grep -qx "$1_POS_Y=$3" "$settings"; }
# frame_at AT: the dialog's frame is at AT ("x,y").
frame_at() { dialog_frame && [ "$fx,$fy" = "$1" ]; }
# alt_drag DX DY: the open dialog dragged with Alt held, from a point of its inside
# well inside its frame, by (DX, DY); true once the frame has followed.
alt_drag() {
  local px=$((fx + fw / 3)) py=$((fy + fh / 2)) at="$((fx + $1)),$((fy + $2))"
  xdotool mousemove "$px" "$py" keydown alt mousedown 1
  poll 30 drag_to $((px + $1)) $((py + $2)) "$at" || true
  xdotool mouseup 1 keyup alt
  poll 30 frame_at "$at"
}
# menu_shown: the window menu has come up at the frame's top left, below the
# title bar (the screen there differs from the grab taken before Alt+space).
menu=(120 120 0 0)
menu_shown() { changed_from before-menu menu-open menu; }
# key_move KEYS...: the open dialog moved by the window manager's keyboard move:
# its window menu (Alt+space), Move (m), then each arrow key, which moves the
# frame by 8 pixels, once the frame has followed the one before, and Return.
# True once the frame is where the keys took it.
key_move() {
  local k x=$fx y=$fy id
  id=$(xdotool search --onlyvisible --name "$title" 2>/dev/null | head -1) || return 1
  xdotool windowactivate --sync "$id"
  poll 50 has_focus "$id" || true
  menu=(120 120 "$fx" "$((fy + 20))")
  piece before-menu menu
  xdotool key alt+space
  poll 30 menu_shown || return 1
  xdotool key m
  for k in "$@"; do
    case $k in
      Left) x=$((x - 8)) ;; Right) x=$((x + 8)) ;; Up) y=$((y - 8)) ;; Down) y=$((y + 8)) ;;
    esac
    xdotool key "$k"
    poll 30 frame_at "$x,$y" || break
  done
  xdotool key Return
  poll 30 frame_at "$x,$y"
}
# moved_and_kept NAME HOW ARGS...: the open dialog, moved by HOW (alt_drag or
# key_move) with its arguments, is at the place the move left it; closed, it opens
# there again three times, its picture the same as just after the move, and after
# each closing the settings keep the frame's position. Sets left to the place.
moved_and_kept() {
  local name=$1 how=$2 n each=true
  shift
  check "$name: the window manager's ${how//_/ } moves it" "$@"
  grab "placement-$name"
  local x=$fx y=$fy
  crop first "$x" "$y" "$fw" "$fh"
  close_dialog
  poll 30 kept_at "$kept" "$x" "$y" || each=false
  for n in 1 2 3; do
    check "$name: it opens where the ${how//_/ } left it (opening $n)" opened_at "$name-$n" "$x" "$y"
    poll 30 kept_at "$kept" "$x" "$y" || each=false
  done
  check "$name: the settings keep the frame's position after each closing" $each
  left=("$x" "$y")
}
# The window menu on Alt+space, as a desktop's window manager has it: the check's
# window manager is configured again with it for this section, and without it after.
wm_config=$root/openbox.xml
with_window_menu() {
  cp "$wm_config" "$out/openbox-before.xml"
  sed -i 's|</keyboard>|<keybind key="A-space"><action name="ShowMenu"><menu>client-menu</menu></action></keybind></keyboard>|' "$wm_config"
  openbox --reconfigure
}
without_window_menu() {
  [ -f "$out/openbox-before.xml" ] || return 0
  cp "$out/openbox-before.xml" "$wm_config"
  rm -f "$out/openbox-before.xml"
  openbox --reconfigure
}
trap without_window_menu EXIT

if start_game; then
  main_window
  if open_dialog; then
    x=$fx y=$fy
    echo "window-check: the Victory Dialog opens with its frame at $x,$y"
    crop first "$x" "$y" "$fw" "$fh"
    grab placement-1-first
    close_dialog
    for n in 2 3 4 5; do
      check "the Victory Dialog opens where it was (opening $n)" opened_at "opening-$n" "$x" "$y"
    done
    # A drag of the title bar, 10 pixels below the frame's top, by 150 and 90
    # pixels; the frame follows the pointer.
    open_dialog || true
    px=$((x + fw / 2)) py=$((y + 10))
    xdotool mousemove "$px" "$py" mousedown 1
    poll 30 drag_to $((px + 150)) $((py + 90)) "$((x + 150)),$((y + 90))" || true
    xdotool mouseup 1
    dialog_frame || true
    check "a drag of the title bar moves the Victory Dialog" [ "$fx,$fy" = "$((x + 150)),$((y + 90))" ]
    grab placement-2-dragged
    x=$fx y=$fy
    crop first "$x" "$y" "$fw" "$fh"
    close_dialog
    check "the Victory Dialog opens where the drag left it" opened_at after-drag "$x" "$y"
    check "the Victory Dialog opens there again" opened_at after-drag-2 "$x" "$y"
    end_game
    check "the settings keep the frame's position" kept_at "$kept" "$x" "$y"
    if start_game; then
      main_window
      check "after a restart the Victory Dialog opens where it was left" opened_at restarted "$x" "$y"
      grab placement-3-restarted
      check "after a restart it opens there again" opened_at restarted-2 "$x" "$y"
      # The window manager's moves, within the screen: up and left with Alt held,
      # then by the keyboard three steps left and two down.
      with_window_menu
      for name in victory parameters; do
        "$name"
        if open_dialog; then
          moved_and_kept "$name-alt-drag" alt_drag -130 -70
          if open_dialog; then
            moved_and_kept "$name-key-move" key_move Left Left Left Down Down
          else
            check "$name: it opens after the drag" false
          fi
        else
          check "$name: it opens" false
        fi
      done
      without_window_menu
    fi
  else
    check "the Victory Dialog opens on Alt+Y" false
  fi
  end_game
fi
