# The Guns Dialog's selection after a fire passes over a battery that cannot fire,
# Return closes it, and a battle read back leaves its greyed battery unselected;
# the battle just saved is what File > Open offers; File > New's dialog is titled
# for starting a battle.
#
# The demo changed: the four Confederate batteries stand unlimbered, so the Guns
# Dialog lists Morland's rifles (10, 1), Carrow's howitzers (12, 0), greyed since
# Fenwick's guns at (12, 1) stand in their way, Fenwick's and Wrexley's (16, 1).
# Each battery fires with a right click on a Union hex: (11, 10), (14, 10) and (15,
# 5), at their places in the view as the game starts at this size. After each fire
# the selection passes over the greyed howitzers to the next battery that can fire,
# and after the last to none, the howitzers still listed. Then the battle saved as
# guns.btl is what File > Open offers: Return there reads it, with no box saying a
# file is not there; its Guns Dialog lists the howitzers, greyed and not selected.
# Return closes the Guns Dialog each time. File > New's dialog is titled for
# starting a battle.
scenario=$out/home/Scenarios/kessick.scn
sed -i 's/^\(1 3\.5\.[234] 8 8 4 0 0 \)262144\( 0 1[02] [01]\)$/\10\2/
s/^\(1 3\.6\.4 8 8 4 0 0 \)262144\( 0 16 1\)$/\10\2/' "$scenario"
[ "$(grep -c '^1 3\.\(5\.[234]\|6\.4\) 8 8 4 0 0 0 0 ' "$scenario")" = 4 ] ||
  { echo "window-check: the demo's Confederate batteries have changed"; failed=1; }
# The Guns Dialog's own picture (from its window, so without its frame): its list's
# rows are 32 pixels apart, the first centred 28 pixels down.
guns_grab() {
  local id
  id=$(xdotool search --onlyvisible --name "^Guns Dialog$" 2>/dev/null | head -1) || true
  [ -n "$id" ] && import -window "$id" "$out/guns-now.png"
}
# guns_rows: how many rows hold a text; guns_selected: the row drawn selected (the
# selection's blue at its right end), or "none".
guns_rows() {
  local row rows=0
  for row in 0 1 2 3; do
    [ "$(convert "$out/guns-now.png" -crop "200x16+40+$((20 + 32 * row))" -format %k info:)" -gt 1 ] &&
      rows=$((row + 1))
  done
  echo "$rows"
}
guns_selected() {
  local row
  for row in 0 1 2 3; do
    if [ "$(convert "$out/guns-now.png" -format "%[fx:p{360,$((28 + 32 * row))}.b-p{360,$((28 + 32 * row))}.r>0.3]" info:)" = 1 ]; then
      echo "$row"
      return
    fi
  done
  echo none
}
guns_are() { guns_grab && [ "$(guns_rows) $(guns_selected)" = "$1" ]; }
# fire_at X Y C R: a right click at the point, which must be hex (C, R).
fire_at() {
  local n
  n=$(gestures poke)
  xdotool mousemove "$1" "$2" click 3
  poll 50 has_gestures poke $((n + 1)) || true
  check "the right click at $1,$2 is on ($3, $4)" \
    grep -q "gesture poke at $3,$4," <(grep "gesture poke at" "$log" | sed -n "$((n + 1))p")
}
if start_game; then
  main_window
  xdotool key ctrl+a
  check "the Guns Dialog lists four batteries, the first selected" poll 50 guns_are "4 0"
  grab guns-1-listed
  fire_at 413 488 11 10
  check "Morland's fired: Fenwick's is selected, past the greyed howitzers" poll 100 guns_are "3 1"
  grab guns-2-morland-fired
  fire_at 577 505 14 10
  check "Fenwick's fired: Wrexley's is selected" poll 100 guns_are "2 1"
  grab guns-3-fenwick-fired
  fire_at 631 330 15 5
  check "Wrexley's fired: nothing is selected, the howitzers still listed" poll 100 guns_are "1 none"
  grab guns-4-wrexley-fired
  id=$(xdotool search --onlyvisible --name "^Guns Dialog$" 2>/dev/null | head -1) || true
  [ -n "$id" ] && xdotool windowactivate --sync "$id" key Return
  check "Return closes the Guns Dialog" poll 50 shut "^Guns Dialog$"
  # File > Save As..., then File > Open...: the File menu opened with a click.
  activate
  piece file-menu-closed file_menu
  xdotool mousemove 15 9 click 1
  poll 30 changed_from file-menu-closed file-menu-open file_menu || true
  xdotool mousemove 60 96 click 1
  box_keys "Save As" ctrl+a
  xdotool type guns
  xdotool key Return
  check "the battle is saved as guns.btl" poll 100 test -s "$out/home/Saves/guns.btl"
  activate
  xdotool mousemove 15 9 click 1
  poll 30 changed_from file-menu-closed file-menu-open file_menu || true
  xdotool mousemove 55 52 click 1
  open=$(find_window 300 --name "^Open$") || true
  check "File > Open shows its dialog" [ -n "$open" ]
  if [ -n "$open" ]; then
    xdotool windowactivate --sync "$open"
    poll 50 has_focus "$open" || true
    grab guns-5-open-offers
    xdotool key Return
    box=$(find_window 300 --name "^Phase Box$") || true
    check "Return in Open reads the battle it offers" [ -n "$box" ]
    check "Open's dialog is gone" shut "^Open$"
    check "no box says a file is not there" [ -z "$(xdotool search --onlyvisible --name "^Error" 2>/dev/null)" ]
    grab guns-6-opened
    [ -n "$box" ] && xdotool windowactivate --sync "$box" key Return
    poll 50 shut "^Phase Box$" || true
    # The battle read back lists the greyed howitzers alone: shown, not selected.
    activate
    xdotool key ctrl+a
    check "the reopened battle's Guns Dialog lists the greyed howitzers unselected" poll 50 guns_are "1 none"
    grab guns-7-reopened
    id=$(xdotool search --onlyvisible --name "^Guns Dialog$" 2>/dev/null | head -1) || true
    [ -n "$id" ] && xdotool windowactivate --sync "$id" key Return
    check "Return closes the reopened battle's Guns Dialog" poll 50 shut "^Guns Dialog$"
  fi
  activate
  xdotool mousemove 15 9 click 1
  poll 30 changed_from file-menu-closed file-menu-open file_menu || true
  xdotool mousemove 52 30 click 1
  new=$(find_window 300 --name "^New Battle: Choose a Scenario$") || true
  check "File > New's dialog is titled for starting a battle" [ -n "$new" ]
  grab guns-8-new
  [ -n "$new" ] && xdotool windowactivate --sync "$new" key Escape
  poll 50 shut "^New Battle: Choose a Scenario$" || true
  # The battle read back is unchanged: Alt+F4 ends the program without a question.
  activate
  xdotool key alt+F4
  check "after the Guns Dialog and Open checks: the program ends" poll 300 gone "$kdx"
  if gone "$kdx"; then
    code=0
    wait "$kdx" || code=$?
    kdx=""
    check "after the Guns Dialog and Open checks: it ends with 0" [ "$code" = 0 ]
  fi
fi
