# The Rebels' player leaves in the middle of his phase, and the host's computer
# plays the rest of it.
#
# The host (a real window) starts the demo with both sides Manual, hands the
# Rebels to the computer (A/I > Rebel (Automatic), chosen with the keys) and hosts
# with the Union (Modes > Direct-Play Host). A second real window calls it for the
# other side ("-c", 127.0.0.1): he is the Rebels' Commander and his own computer
# plays them under the mode the battle gives them. The host sets a turn timer of
# one minute (four seconds here) for the Union's phases. The caller may join while
# the host's computer moves the Rebels: it leaves them to him at once. Once a
# Rebel phase has begun on the caller's window (its Phase Box, answered) and his
# computer has moved for a few seconds, his program is killed: the host is told
# that the Rebel side has no player left and that its computer plays it, and the
# Union's next turn comes on the host (its Phase Box) without anyone pressing Next.
shipped_home chhost save=0
shipped_home chcaller save=0
start_in chhost 0 0 1200 800 KDX_TEST_MINUTE_MS=4000
ch_host=$started
ch_main=$started_main
check "computer side: the host's window" [ -n "$ch_main" ]
# A/I > Rebel (Automatic): the menu opened with a click, its seventh item chosen with the keys.
xdotool windowactivate --sync "$ch_main" 2>/dev/null || true
poll 50 has_focus "$ch_main" || true
xdotool mousemove 344 9 click 1
sleep 0.5
xdotool key Down Down Down Down Down Down Down Return
# Modes > Direct-Play Host, the name as offered.
modes_item "$ch_main" 31 "Player Dialog" || true
pid_key "$ch_host" "Player Dialog" Return
poll 100 pid_shows "$ch_host" 'Comm Dialog' || true
grab computer-1-host-hosting
# The caller: Direct-Play Caller from the command line, the other side, no key.
(cd "$out/chcaller" && XDG_CONFIG_HOME=$out/chcaller/config exec ../../kdx -L1 -c >>"$out/kdx-caller.log" 2>&1) &
ch_caller=$!
remember "$ch_caller"
pid_key "$ch_caller" "Player Dialog" Return
pid_key "$ch_caller" "IP Address Dialog" ctrl+a
xdotool type 127.0.0.1
xdotool key Return
pid_key "$ch_caller" "Multi-Player Message" Return
pid_key "$ch_caller" "Key Dialog" Return
ch_caller_main=""
ch_caller_holds() {
  ch_caller_main=$(of_pid "$ch_caller" "^$main_title\$") || true
  [ -n "$ch_caller_main" ]
}
check "computer side: the caller holds the battle" poll 300 ch_caller_holds
[ -n "$ch_caller_main" ] && xdotool windowmove --sync "$ch_caller_main" 60 40 windowsize --sync "$ch_caller_main" 1100 740
# Modes > Set Multi-Player Timer, 1 minute: the Union's phases end by themselves.
modes_item "$ch_main" 279 "Timer Dialog" || true
pid_key "$ch_host" "Timer Dialog" ctrl+a
xdotool type 1
xdotool key Return
poll 50 pid_shut "$ch_host" 'Timer Dialog' || true
# A Rebel phase begins on the caller: his Phase Box (the first he gets: he joined
# while the host's computer or the Union moved).
check "computer side: a Rebel phase begins on the caller" poll 900 pid_shows "$ch_caller" 'Phase Box'
pid_key "$ch_caller" "Phase Box" Return
sleep 4
grab computer-2-caller-plays-the-rebels
# His program dies in the middle of the phase.
kill -9 "$ch_caller" 2>/dev/null || true
stop "$ch_caller"
# The host is told, and its computer plays on: its status bar says so.
pid_key "$ch_host" "Multi-Player Message" Return
xdotool windowactivate --sync "$ch_main" 2>/dev/null || true
grab computer-3-host-computer-plays-on
check "computer side: no refusal on the host" never shows '^Modem Error$'
# The Union's next turn comes without anyone pressing Next; the host's player
# answers the reports of the Rebel turn that his computer now plays.
ch_union_turn() {
  local id
  id=$(of_pid "$ch_host" 'Command Report$')
  [ -n "$id" ] && xdotool windowactivate --sync "$id" key Return 2>/dev/null
  pid_shows "$ch_host" 'Phase Box'
}
check "computer side: the Union's turn comes on the host" poll 900 ch_union_turn
grab computer-4-union-turn
stop "$ch_host"
