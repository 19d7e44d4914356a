# A click at any point of a hex's drawn hexagon picks that hex, with real X clicks:
# in the 2D Normal View and the 3D Normal View, right clicks (nothing selected, so
# refused) just inside each corner of a hex, in the strips by its left and right
# points, and just past its points and sides, each read back from the view's
# gesture line in the engine log; in 3D also a point of a hex's front edge that a
# higher Down-Right neighbour, drawn after it, covers. A left click by a hex's left
# point selects it, its outline then drawn there. All of it twice: on a screen of
# the usual density and on one of twice the density (QT_SCALE_FACTOR=2), where every
# length on the screen doubles.
#
# The hex's centre on the screen is read off the current hex's near-white outline
# (244, 239, 239) after a left click has made it current. The levels come from the
# demo map's plain source, so that the 3D hexes probed stand on level ground.

plain=$out/kessick.txt
build/release/tools/mapwriter/mapwriter plain "$out/home/Maps/kessick.map" "$plain" --home "$out/home" \
  >/dev/null 2>&1 || { echo "window-check: the demo map's plain source cannot be written"; failed=1; return 0; }
mapfile -t level_rows < <(sed -n '/^levels$/,/^side /p' "$plain" | sed '1d;$d')
# level C R: the hex's level (a single digit), -1 off the map or past 9.
level() {
  local row=${level_rows[$2]:-} ch
  [ "$1" -ge 0 ] && [ "$2" -ge 0 ] || { echo -1; return; }
  ch=${row:$1:1}
  [[ $ch =~ ^[0-9]$ ]] && echo "$ch" || echo -1
}
# neighbour C R DIR: (nc, nr) the neighbour up, ur, dr, down, dl or ul, or the hex
# itself for self; odd columns sit half a row higher.
neighbour() {
  local c=$1 r=$2 odd=$(($1 % 2))
  case $3 in
    up) nc=$c nr=$((r - 1)) ;;
    down) nc=$c nr=$((r + 1)) ;;
    ul) nc=$((c - 1)) nr=$((r - odd)) ;;
    dl) nc=$((c - 1)) nr=$((r + 1 - odd)) ;;
    ur) nc=$((c + 1)) nr=$((r - odd)) ;;
    dr) nc=$((c + 1)) nr=$((r + 1 - odd)) ;;
    *) nc=$c nr=$r ;;
  esac
}
# flat C R: the hex and its six neighbours stand on one level.
flat() {
  local l d
  l=$(level "$1" "$2")
  [ "$l" -ge 0 ] || return 1
  for d in up ur dr down dl ul; do
    neighbour "$1" "$2" $d
    [ "$(level $nc $nr)" = "$l" ] || return 1
  done
}
# outline NAME: the current hex's outline in the map view, its middle as (cx, cy)
# and its size as (ow, oh).
outline() {
  local geometry
  crop "$1" "$vx0" "$vy0" $((vx1 - vx0)) $((vy1 - vy0))
  geometry=$(convert "$out/$1.png" -fill black -fuzz 0 +opaque "rgb(244,239,239)" -format %@ info:)
  read -r ow oh ox oy <<<"$(sed 's/[x+]/ /g' <<<"$geometry")"
  cx=$((vx0 + ox + ow / 2)) cy=$((vy0 + oy + oh / 2))
}
# selected: the hex (sc, sr) of the last select gesture in the log.
selected() {
  read -r sc sr <<<"$(grep "gesture select at" "$log" | tail -1 |
    sed -n 's/.*gesture select at \([0-9]*\),\([0-9]*\),.*/\1 \2/p')"
}
# probes E S H HP: the points of a hexagon (E from the centre to its left and right
# points, S half its top side, H half its height, HP half the column pitch, all in
# screen pixels at the scale k) as offsets from its centre, with the hex each lies
# in and a name.
probes() {
  local e=$1 s=$2 h=$3 strip=$((($1 + $4) / 2))
  cat <<EOF
$((-e + 4 * k)) 0 self inside-the-left-point
$((e - 4 * k)) 0 self inside-the-right-point
$((-strip)) $((-2 * k)) self in-the-left-strip
$((strip)) $((2 * k)) self in-the-right-strip
$((-s + 3 * k)) $((-h + 4 * k)) self inside-the-top-left-corner
$((s - 3 * k)) $((-h + 4 * k)) self inside-the-top-right-corner
$((-s + 3 * k)) $((h - 4 * k)) self inside-the-bottom-left-corner
$((s - 3 * k)) $((h - 4 * k)) self inside-the-bottom-right-corner
$((-e - 4 * k)) $((-5 * k)) ul past-the-left-point-above
$((-e - 4 * k)) $((5 * k)) dl past-the-left-point-below
$((e + 4 * k)) $((-5 * k)) ur past-the-right-point-above
$((e + 4 * k)) $((5 * k)) dr past-the-right-point-below
0 $((-h - 4 * k)) up above-the-top-side
0 $((h + 4 * k)) down below-the-bottom-side
EOF
}
# probe_points NAME C R E S H HP: every probe of hex (C, R), centred at (cx, cy), by
# a right click; the misses listed in NAME-misses.txt.
probe_points() {
  local name=$1 c=$2 r=$3 dx dy dir what centre_x=$cx centre_y=$cy
  : >"$out/$name-misses.txt"
  while read -r dx dy dir what; do
    px=$((centre_x + dx)) py=$((centre_y + dy))
    probe
    neighbour "$c" "$r" "$dir"
    echo "window-check: $name: $what ($dx, $dy): hex $pc,$pr, drawn there $nc,$nr"
    [ "$pc,$pr" = "$nc,$nr" ] || echo "$what: $pc,$pr for $nc,$nr" >>"$out/$name-misses.txt"
  done < <(probes "${@:4}")
  cx=$centre_x cy=$centre_y
}
no_misses() { [ ! -s "$out/$1-misses.txt" ]; }
# within V LO HI: LO <= V <= HI.
within() { [ "$1" -ge "$2" ] && [ "$1" -le "$3" ]; }
# outline_size W H: the outline (ow, oh) is W by H, or a little larger (its pen).
outline_size() { within "$ow" "$1" $(($1 + 4 * k)) && within "$oh" "$2" $(($2 + 4 * k)); }
# outline_about X Y: the outline's middle lies within 2 pixels of the point.
outline_about() { within $((cx - $1)) $((-2 * k)) $((2 * k)) && within $((cy - $2)) $((-2 * k)) $((2 * k)); }
# on_view X Y: the point lies on the map view, a hex's size from its edges.
on_view() { within "$1" $((vx0 + 40 * k)) $((vx1 - 40 * k)) && within "$2" $((vy0 + 35 * k)) $((vy1 - 35 * k)); }

# play K X0 Y0 X1 Y1: the checks on a screen of K times the usual density (K 1 or
# 2), their names ending in -Kx, with the map view in the screen's rectangle (X0,
# Y0)-(X1, Y1) (at twice the density the toolbar's rows take half the window);
# the first click goes two columns left of its middle, where the current hex is.
play() {
  k=$1 vx0=$2 vy0=$3 vx1=$4 vy1=$5
  local x tag="-${1}x" P=$((52 * $1)) R=$((60 * $1)) P3=$((111 * $1)) R3=$((64 * $1)) L3=$((8 * $1))
  x0=$(((vx0 + vx1) / 2 - 2 * P)) y0=$(((vy0 + vy1) / 2))
  start_demo || return 0

  # ---- the 2D Normal View: hexes 52 apart, 72 wide and 60 high ------------------------
  n=$(gestures select)
  xdotool mousemove $x0 $y0 click 1
  wait_gestures select $((n + 1))
  selected
  poll 30 settled view || true
  outline outline-2d$tag
  grab 1-2d-current$tag
  echo "window-check: 2D$tag: hex $sc,$sr, outline ${ow}x$oh about $cx,$cy"
  check "2D$tag: a click on the map selects a hex" [ -n "$sc" ]
  [ -n "$sc" ] || { end_game; return 0; }
  check "2D$tag: the clicked hex's outline is a whole hexagon" outline_size $((72 * k)) $((60 * k))
  probe_points 2d$tag "$sc" "$sr" $((36 * k)) $((16 * k)) $((30 * k)) $((26 * k))
  check "2D Normal$tag: every point of the hexagon picks the hex drawn there" no_misses 2d$tag
  c2=$sc r2=$sr cx2=$cx cy2=$cy

  # A left click by the left point of the hex to the right below selects that hex.
  neighbour "$c2" "$r2" dr
  n=$(gestures select)
  xdotool mousemove $((cx2 + P - 36 * k + 4 * k)) $((cy2 + R / 2)) click 1
  wait_gestures select $((n + 1))
  selected
  poll 30 settled view || true
  grab 2-2d-left-point$tag
  check "2D$tag: a left click by a hex's left point selects it" [ "$sc,$sr" = "$nc,$nr" ]
  outline outline-2d-left$tag
  check "2D$tag: its outline is drawn about the hex" outline_about $((cx2 + P)) $((cy2 + R / 2))

  # ---- the 3D Normal View: hexes 111 apart, 148 wide, tops 64 high --------------------
  # A hex in the 2D view whose Down-Right neighbour stands higher while its Down
  # neighbour does not, and a hex on level ground near it, which is made current in
  # 2D, so that the 3D view centres on it with the other in view (at twice the
  # density, where the view holds less, beside it in its row).
  local target="" front="" c r l ld lo dc dr rows_near="0 -1 1" columns_near="1 -1 2 -2"
  [ "$k" = 1 ] || rows_near="0" columns_near="1 -1"
  for r in $(seq $((r2 - 6)) $((r2 + 8))); do
    for c in $(seq $((c2 - 8)) $((c2 + 14))); do
      [ -z "$front" ] || break 2
      l=$(level $c $r)
      [ "$l" -ge 0 ] || continue
      neighbour $c $r dr
      ld=$(level $nc $nr)
      neighbour $c $r down
      lo=$(level $nc $nr)
      [ "$ld" -gt "$l" ] && [ "$lo" -ge 0 ] && [ "$lo" -le "$l" ] || continue
      for dr in $rows_near; do
        for dc in $columns_near; do
          x=$((c + dc))
          flat $x $((r + dr)) &&
            on_view $((cx2 + P * (x - c2))) $((cy2 + R * (r + dr - r2) - R / 2 * (x % 2 - c2 % 2))) &&
            { target="$x $((r + dr))" front="$c $r"; break 2; }
        done
      done
    done
  done
  echo "window-check: 3D$tag: front edge of $front, level ground at $target"
  check "3D$tag: the 2D view holds a hex below a higher neighbour and one on level ground by it" [ -n "$target" ]
  [ -n "$target" ] || { end_game; return 0; }
  read -r tc tr <<<"$target"
  n=$(gestures select)
  xdotool mousemove $((cx2 + P * (tc - c2))) $((cy2 + R * (tr - r2) - R / 2 * (tc % 2 - c2 % 2))) click 1
  wait_gestures select $((n + 1))
  xdotool key 5
  # At twice the density the view, under the toolbar's rows, is too low to centre
  # a hex: the current hex stands in its lowest row, which one row down lifts.
  [ "$k" = 1 ] || xdotool key Down
  poll 50 settled view || true
  selected
  outline outline-3d$tag
  grab 3-3d-current$tag
  echo "window-check: 3D$tag: hex $sc,$sr (level $(level "$sc" "$sr")), outline ${ow}x$oh about $cx,$cy"
  check "3D$tag: the hex on level ground is current" [ "$sc $sr" = "$target" ]
  check "3D$tag: its outline is a whole hexagon" outline_size $((148 * k)) $((64 * k))
  probe_points 3d$tag "$tc" "$tr" $((74 * k)) $((37 * k)) $((32 * k)) $((55 * k))
  check "3D Normal$tag: every point of the hexagon picks the hex drawn there" no_misses 3d$tag

  # The front edge: the point of the lower right side, halfway along, that the
  # higher Down-Right neighbour's raised top covers.
  read -r fc fr <<<"$front"
  neighbour "$fc" "$fr" dr
  fx=$((cx + P3 * (fc - tc)))
  fy=$((cy + R3 * (fr - tr) - R3 / 2 * (fc % 2 - tc % 2) - L3 * ($(level "$fc" "$fr") - $(level "$tc" "$tr"))))
  px=$((fx + 53 * k)) py=$((fy + 13 * k))
  probe
  echo "window-check: 3D$tag: the front edge of $fc,$fr at $px,$py: hex $pc,$pr, drawn there $nc,$nr"
  check "3D$tag: a front edge under a higher neighbour picks the neighbour" [ "$pc,$pr" = "$nc,$nr" ]
  # Selected with a left click there: the neighbour's outline shows.
  xdotool mousemove "$px" "$py" click 1
  poll 30 settled view || true
  grab 4-3d-front-edge$tag
  end_game
}

play 1 "${view[2]}" "${view[3]}" $((view[2] + view[0])) $((view[3] + view[1]))
# The second game starts afresh: its own settings, no grab of the first to settle on.
fresh_settings
rm -f "$out/settle-last.png"
export QT_SCALE_FACTOR=2
play 2 378 412 1165 728
unset QT_SCALE_FACTOR
