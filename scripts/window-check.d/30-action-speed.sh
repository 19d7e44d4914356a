# With the computer playing, the Action Speed box of a speed key holds the game
# until it is closed, no other box coming over it.
#
# The computer plays both sides (-C) at top speed with "Confirm Speed Changes" on.
# F7 (Speed Up), pressed as soon as the first phase's box is answered, comes
# between two steps and shows the Action Speed box; while it is up the game holds:
# the map and the status line stay as they were and no other box comes over it
# (were the computer to go on under the box, it would play the battle to its end
# within seconds, its boxes drawn over the Action Speed box). Closed, the game goes
# on, and the program then ends when closed.
printf "[Options]\nintro=0\nblink=0\nconfirmspeeds=1\ndelay=0\ndelayisai=0\n" >"$settings"
(cd "$out/home" && exec ../../kdx -L1 -C Scenarios/kessick.scn >>"$out/kdx.log" 2>&1) &
kdx=$!
remember "$kdx"
box=$(timeout 30 xdotool search --sync --onlyvisible --name "^Phase Box$" | head -1) || true
window=$(timeout 30 xdotool search --sync --onlyvisible --name "^$main_title\$" | head -1) || true
xdotool windowmove --sync "$window" 0 0
xdotool windowsize --sync "$window" 1200 800
if [ -n "$box" ]; then
  xdotool windowactivate --sync "$box" key Return
fi
activate
xdotool key F7
speed=$(timeout 30 xdotool search --sync --onlyvisible --name "^Action Speed$" | head -1) || true
check "a speed key with Confirm Speed Changes shows the Action Speed box" [ -n "$speed" ]
# The map's top left corner and the status line, clear of the box: the computer's
# steps centre the map on their hexes and its phases change the status line.
corner=(300 120 190 120)
status_line=(600 18 4 781)
poll 50 settled corner || true
piece speed-corner corner
piece speed-status status_line
grab 14-action-speed
# played: the map or the status line changed; happened: that, or another box
# came up.
played() { changed_from speed-corner speed-corner-now corner || changed_from speed-status speed-status-now status_line; }
happened() { played || [ "$(boxes | sort -u)" != "Action Speed" ]; }
held() { ! poll 50 happened; }
check "the game holds while the Action Speed box is up" held
grab 15-action-speed-held
check "no box comes over the Action Speed box" [ "$(boxes | sort -u)" = "Action Speed" ]
if [ -n "$speed" ]; then
  xdotool windowactivate --sync "$speed" key Return
fi
check "the game goes on once the Action Speed box is closed" poll 300 played
tries=0
check "Action Speed run: the program ends" poll 600 end_run
code=none
if gone "$kdx"; then
  code=0
  wait "$kdx" || code=$?
  kdx=""
fi
check "Action Speed run: it ends with 0" [ "$code" = 0 ]
