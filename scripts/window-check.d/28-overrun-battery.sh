# Fire at a gun without its crew and at the side's own hex: in a demo changed for
# it, the Target Dialog lists an overrun battery in grey, and neither a fire at it
# nor one at the side's own hex is carried out.
#
# The demo changed: the Union's 2nd Lowmere stands at (25, 7) with Battery F overrun
# (uncrewed and overrun), and the Confederate 9th and 5th Morland in line at (25, 5)
# and (24, 5). The 9th, selected, Ctrl+right-clicks (25, 7): the Target Dialog lists
# the battery in grey, and choosing it is refused without the 9th firing. A
# Ctrl+right click on the 5th's hex fires at nothing. Then the 9th fires at the 2nd
# Lowmere.
scenario=$out/home/Scenarios/kessick.scn
sed -i 's/^1 1\.3\.3 1 1 360 0 0 0 0 23 7$/1 1.3.3 1 1 360 0 0 0 0 25 7/
s/^1 1\.5\.3 1 1 4 0 0 0 0 25 7$/1 1.5.3 1 1 4 0 0 1280 0 25 7/
s/^1 3\.3\.3 8 8 430 0 0 262144 0 29 2$/1 3.3.3 8 8 430 0 0 0 0 25 5/
s/^1 3\.3\.2 8 8 450 0 0 262144 0 29 3$/1 3.3.2 8 8 450 0 0 0 0 24 5/' "$scenario"
[ "$(grep -c ' 25 7$\| 25 5$\| 24 5$' "$scenario")" = 5 ] ||
  { echo "window-check: the demo's units at Signal Hill have changed"; failed=1; }
# The first unit box of the panel with its text ("Has Fired" shows there).
unit1=(178 115 5 232)
if start_game; then
  main_window
  xdotool key 3
  # One page to the right (a click on the scroll bar's track) brings Signal Hill in.
  xdotool mousemove 1000 771 click 1
  poll 30 settled view || true
  probe
  at 25 5
  piece panel-before panel
  xdotool mousemove "$hx" "$hy" click 1
  poll 30 changed_from panel-before panel-morland panel || true
  xdotool mousemove "$((box1[2] + 45))" "$((box1[3] + 45))" click 1
  poll 30 settled panel || true
  piece morland-ready unit1
  at 25 7
  xdotool mousemove "$hx" "$hy" keydown ctrl click 3 keyup ctrl
  target=$(find_window 300 --name "^Target Dialog$") || true
  check "fire at a stack of several units asks for the target" [ -n "$target" ]
  if [ -n "$target" ]; then
    # The dialog is centred on the main window (xdotool's own X and Y count the
    # frame's offset twice); its list's rows are 32 pixels high: the 2nd Lowmere
    # (chosen, white on blue), then the battery, whose name is grey: no pixel as
    # dark as black text.
    eval "$(xdotool getwindowgeometry --shell "$target")"
    X=$((600 - WIDTH / 2)) Y=$((400 - HEIGHT / 2))
    xdotool windowactivate --sync "$target"
    poll 30 settled whole || true
    crop target-battery-row $((X + 40)) $((Y + 52)) 200 20
    grab 16-target-dialog
    darkest=$(convert "$out/target-battery-row.png" -colorspace gray -format "%[fx:int(255*minima)]" info:)
    check "the overrun battery is listed grey ($darkest)" [ "$darkest" -ge 90 -a "$darkest" -le 200 ]
    xdotool mousemove $((X + 120)) $((Y + 62)) click 1
    xdotool key Return
    poll 50 bash -c "! xdotool search --onlyvisible --name '^Target Dialog$' >/dev/null 2>&1" || true
  fi
  poll 30 settled whole || true
  grab 17-battery-refused
  check "the battery chosen, the 9th Morland has not fired" poll 20 unchanged_from morland-ready morland-refused unit1
  at 24 5
  xdotool mousemove "$hx" "$hy" keydown ctrl click 3 keyup ctrl
  poll 30 settled whole || true
  grab 18-own-hex
  asked=$(find_window 10 --name "^Target Dialog$") || true
  check "fire at the side's own hex asks nothing" [ -z "$asked" ]
  check "fire at the side's own hex: the 9th Morland has not fired" poll 20 unchanged_from morland-ready morland-own unit1
  at 25 7
  xdotool mousemove "$hx" "$hy" keydown ctrl click 3 keyup ctrl
  target=$(find_window 300 --name "^Target Dialog$") || true
  [ -z "$target" ] || xdotool windowactivate --sync "$target" key Return
  check "the 9th Morland fires at the 2nd Lowmere" poll 50 changed_from morland-ready morland-fired unit1
  grab 19-fired
  quit "after the fire checks, Alt+F4 and No" alt+f4 n
fi
