# A caller's own battle file is no file of the host's battle: after the network
# game the caller's save asks for a name, and its file stays as it was.
#
# The caller's battle, the demo at turn 2, is written as Saves/mine.btl in a copy
# of the game folder by a test run that ends turn 1 with Next. The host (a real
# window, the demo at turn 1) chooses Modes > Direct-Play Host. The caller (a
# second real window, "kdx -o mine.btl") chooses Modes > Direct-Play Caller, dials
# 127.0.0.1, sends no key, and takes the host's battle (its phase box, and its
# status line says turn 1); it leaves with Modes > Direct-Play Caller again (the
# host is told), moves a unit and chooses File > Save: Save As asks for a name
# (cancelled), and mine.btl is byte for byte as the test run wrote it.
cf_home=$out/home-caller
cf_saves=$cf_home/Saves
caller=""
# The status line's pane, left of the coordinates.
status_line=(560 18 2 781)
rm -rf "$cf_home"
cp -r "$out/home" "$cf_home"
# The shipped demo: Wyndle's Brigade arrives later, so that Next ends the Union's
# first turn with no arrivals waiting.
cp game/Scenarios/kessick.scn "$cf_home/Scenarios/kessick.scn"
mkdir -p "$cf_home/config"
cat >"$cf_home/turn2.txt" <<'SCRIPT'
dialog ChooseDialog OK
timeout 120
command 201
command 201
command 201
command 201
phase 2 1 0
write Saves/mine.btl
SCRIPT
(cd "$cf_home" && XDG_CONFIG_HOME=$cf_home/config KDX_TEST_SCRIPT=turn2.txt QT_QPA_PLATFORM=offscreen \
  exec ../../kdx -T kessick.scn >"$cf_home/turn2.out" 2>>"$out/kdx.log") &
cf_maker=$!
remember "$cf_maker"
poll_while "$cf_maker" 1200 false || true
stop "$cf_maker"
check "caller file: the caller's battle at turn 2 is written" grep -q "^script: write Saves/mine.btl" "$cf_home/turn2.out"
[ -s "$cf_saves/mine.btl" ] || return 0
cp "$cf_saves/mine.btl" "$out/mine-written.btl"

# The host: the demo at turn 1, Modes > Direct-Play Host with the name offered.
start_demo || return 0
host=$kdx
host_main=$window
modes_item "$host_main" 31 "Player Dialog" || true
box_keys "Player Dialog" Return
check "caller file: the host's chat window opens" poll 100 bash -c "[ -n \"\$(xdotool search --all --onlyvisible --pid $host --name '^Comm Dialog\$' 2>/dev/null)\" ]"

# The caller on its own file.
(cd "$cf_home" && exec ../../kdx -L1 -o mine.btl >>"$out/kdx-caller.log" 2>&1) &
caller=$!
remember "$caller"
cf_phase_box() { [ -n "$(of_pid "$caller" "^Phase Box\$")" ]; }
check "caller file: the caller opens mine.btl" poll 600 cf_phase_box
xdotool windowactivate --sync "$(of_pid "$caller" "^Phase Box\$")" key Return 2>/dev/null || true
cf_main() { [ -n "$(of_pid "$caller" "^$main_title\$")" ]; }
poll 300 cf_main || true
window=$(of_pid "$caller" "^$main_title\$")
check "caller file: the caller's window" [ -n "$window" ]
[ -n "$window" ] || { stop "$caller"; end_game; return 0; }
caller_main=$window
xdotool windowmove --sync "$window" 0 0 windowsize --sync "$window" 1200 800
activate
poll 100 settled whole || true
xdotool key 3
poll 30 settled view || true
# The pointer over the map: over a button the status line names the button.
xdotool mousemove "$x0" "$y0"
poll 30 settled status_line || true
piece cf-status-own status_line
grab caller-file-1-own-battle

# Modes > Direct-Play Caller: the name as offered, the host's address; the caller
# commands the other side and is asked for a key, which it does not send.
modes_item "$caller_main" 53 "Player Dialog" || true
box_keys "Player Dialog" Return
box_keys "IP Address Dialog" ctrl+a
xdotool type 127.0.0.1
xdotool key Return
box_keys "Multi-Player Message" Return
box_keys "Key Dialog" Return
check "caller file: the host's battle comes to the caller" poll 600 cf_phase_box
xdotool windowactivate --sync "$(of_pid "$caller" "^Phase Box\$")" key Return 2>/dev/null || true
poll 50 bash -c "[ -z \"\$(xdotool search --all --onlyvisible --pid $caller --name '^Phase Box\$' 2>/dev/null)\" ]" || true
chat=$(of_pid "$caller" "^Comm Dialog\$")
[ -n "$chat" ] && xdotool windowactivate --sync "$chat" key Escape 2>/dev/null
activate
xdotool mousemove "$x0" "$y0"
check "caller file: the caller shows the host's battle" poll 100 changed_from cf-status-own cf-status-host status_line
grab caller-file-2-host-battle

# Modes > Direct-Play Caller again: the caller leaves, and the host is told.
activate
xdotool mousemove 385 9 click 1
sleep 0.3
xdotool mousemove 450 53 click 1
cf_left() { [ -n "$(of_pid "$host" "^Multi-Player Message\$")" ]; }
check "caller file: the host is told that the caller left" poll 300 cf_left
grab caller-file-3-left
xdotool windowactivate --sync "$(of_pid "$host" "^Multi-Player Message\$")" key Return 2>/dev/null || true

# A unit of the caller's first stack moved to a free neighbour: Next Stack, the
# probe, its first unit selected in the panel, a right click on each neighbour in
# turn until one takes it.
log=$cf_home/Logs/engine.log
activate
key_to_panel n
probe
at "$cc" "$cr"
piece cf-panel panel
xdotool mousemove "$((box1[2] + 45))" "$((box1[3] + 45))" click 1
poll 30 changed_from cf-panel cf-panel-selected panel || true
piece cf-coordinates coordinates
moved=""
for d in "0 -$rowh" "$pitch -$((rowh / 2))" "$pitch $((rowh / 2))" "0 $rowh" "-$pitch $((rowh / 2))" "-$pitch -$((rowh / 2))"; do
  read -r dx dy <<<"$d"
  xdotool mousemove $((hx + dx)) $((hy + dy)) click 3
  if poll 20 changed_from cf-coordinates cf-coordinates-moved coordinates; then
    moved=yes
    break
  fi
done
grab caller-file-4-moved
check "caller file: a unit moves after the game" [ -n "$moved" ]

# File > Save, the third item: a name is asked for, and the Save As is cancelled.
activate
piece cf-menu-closed file_menu
xdotool mousemove 15 9 click 1
poll 30 changed_from cf-menu-closed cf-menu-open file_menu || true
xdotool key Down Down Down Return
cf_save_as() { [ -n "$(of_pid "$caller" "^Save As\$")" ]; }
check "caller file: File > Save asks for a name" poll 300 cf_save_as
grab caller-file-5-save-as
box_keys "Save As" Escape
check "caller file: mine.btl is byte for byte as it was" cmp -s "$cf_saves/mine.btl" "$out/mine-written.btl"

# The caller closed, its changed battle not saved; then the host.
activate
xdotool key alt+F4
box_keys "File Has Changed" n
check "caller file: the caller ends" poll 300 gone "$caller"
cf_ended_well() { gone "$caller" && wait "$caller"; }
check "caller file: the caller ends with 0" cf_ended_well
caller=""
check "caller file: mine.btl is still as it was" cmp -s "$cf_saves/mine.btl" "$out/mine-written.btl"
kdx=$host
quit_run "caller file: the host"
