# A fire chosen in the Target Dialog in the 3D Normal View plays its animation on
# the map as it stands: no pixel of the dialog just closed shows while it runs.
#
# The demo changed: the Union's 2nd Lowmere stands with Battery F at (25, 7), the
# Confederate 9th Morland at (25, 5). In the 2D Normal View (25, 5) is made the
# current hex; the 3D Normal View then centres on it, and right clicks with no unit
# selected find the place of (25, 7) there. The 9th, selected, Ctrl+right-clicks
# (25, 7): the Target Dialog asks, and Return fires at the 2nd Lowmere. At the
# default speed the animations take about two seconds; the screen is grabbed as
# soon as the dialog has gone and again while they run (the grabs differ, as the
# frames change). Where the dialog stood, no pixel is the dialog's (a pixel as the
# dialog showed it where the map before showed another). Then the program ends.
scenario=$out/home/Scenarios/kessick.scn
sed -i 's/^1 1\.3\.3 1 1 360 0 0 0 0 23 7$/1 1.3.3 1 1 360 0 0 0 0 25 7/
s/^1 3\.3\.3 8 8 430 0 0 262144 0 29 2$/1 3.3.3 8 8 430 0 0 0 0 25 5/' "$scenario"
[ "$(grep -c ' 25 7$\| 25 5$' "$scenario")" = 4 ] ||
  { echo "window-check: the demo's units at Signal Hill have changed"; failed=1; }
printf "[Options]\nintro=0\nblink=0\nsound=0\nmusic=0\n" >"$settings"
# The 3D Normal View: hexes 111 pixels apart, rows 64 high (less 8 a level up).
pitch=111 rowh=64
# find_hex C R: (hx, hy) moved until a right click there (nothing selected) is on
# hex (C, R); false when it never is.
find_hex() {
  local try
  px=$((190 + 495)) py=$((120 + 320))
  for try in 1 2 3 4 5; do
    probe
    [ "$pc" = "$1" ] && [ "$pr" = "$2" ] && { hx=$px hy=$py; return 0; }
    [ "$pc" = -1 ] && return 1
    at "$1" "$2"
    px=$hx py=$hy
  done
  return 1
}
# frame_of WINDOW: the window manager's frame around the window (its ancestor
# whose parent is the root), as xwininfo's geometry WxH+X+Y.
frame_of() {
  local id=$1 parent
  for _ in 1 2 3 4 5 6; do
    parent=$(xwininfo -id "$id" -children | sed -n 's/^ *Parent window id: \(0x[0-9a-f]*\).*/\1/p')
    xwininfo -id "$id" -children | grep -q "Parent window id: .*(the root window)" && break
    id=$parent
  done
  xwininfo -id "$id" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
    /Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h "+" x "+" y}'
}
# differing A B MASK: MASK, the pixels of the pieces A and B that differ in any
# colour (white) or not (black).
differing() {
  convert "$out/$1.png" "$out/$2.png" -compose difference -composite -separate \
    -evaluate-sequence max -threshold 0 "$out/$3.png"
}
# dialog_pixels DURING: how many pixels of the closed dialog's place show in the
# grab DURING as the grab with the dialog up showed them, where the map before
# showed something else: the dialog's own pixels left on the screen.
dialog_pixels() {
  local name
  for name in "$1" fire-dialog fire-before; do
    convert "$out/$name.png" -crop "$dialog_geometry" +repage "$out/d-$name.png"
  done
  differing "d-$1" d-fire-dialog d-left-over
  differing d-fire-dialog d-fire-before d-dialog-own
  convert "$out/d-left-over.png" -negate "$out/d-dialog-own.png" -compose multiply -composite \
    -format "%[fx:round(mean*w*h)]" info:
}
if start_game; then
  main_window
  xdotool key 3
  # One page to the right (a click on the scroll bar's track) brings Signal Hill in.
  xdotool mousemove 1000 771 click 1
  poll 30 settled view || true
  pitch=52 rowh=60 px=260 py=300
  probe
  at 25 5
  piece panel-before panel
  xdotool mousemove "$hx" "$hy" click 1
  poll 30 changed_from panel-before panel-morland panel || true
  xdotool key 5
  poll 50 settled view || true
  pitch=111 rowh=64
  find_hex 25 7 && tx=$hx ty=$hy
  check "the 3D view shows (25, 7)" [ -n "${tx:-}" ]
  xdotool mousemove "$((box1[2] + 45))" "$((box1[3] + 45))" click 1
  poll 30 settled whole || true
  grab fire-before
  if [ -n "${tx:-}" ]; then
    xdotool mousemove "$tx" "$ty" keydown ctrl click 3 keyup ctrl
    target=$(find_window 300 --name "^Target Dialog$") || true
    check "the fire at (25, 7) asks for the target" [ -n "$target" ]
  fi
  if [ -n "${target:-}" ]; then
    xdotool windowactivate --sync "$target"
    poll 30 settled whole || true
    grab fire-dialog
    # The dialog with its frame, as the window manager placed it.
    dialog_geometry=$(frame_of "$target")
    xdotool key Return
    poll 50 shut "^Target Dialog$" || true
    for n in 1 2 3 4 5 6; do
      grab "fire-animation-$n"
    done
    poll 50 settled whole || true
    grab fire-after
    # The grabs differ from each other: the animation's frames were changing.
    changing=no
    for n in 2 3 4 5 6; do
      same fire-animation-1 "fire-animation-$n" || changing=yes
    done
    check "the grabs are taken while the animation runs" [ "$changing" = yes ]
    for n in 1 2 3 4 5 6; do
      left=$(dialog_pixels "fire-animation-$n")
      check "grab $n during the animation: no pixel of the closed dialog ($left)" [ "$left" -lt 50 ]
    done
  fi
  quit "after the fire in 3D, Alt+F4 and No" alt+f4 n
fi
