# Three machines under the turn timer: a second Confederate caller left untouched
# has each phase box closed when the next phase begins, and the host gets no Save
# As for the phases it ended.
#
# The host (the Union's Commander, a real window) starts the demo and hosts; the
# Confederates' Commander calls in from a test run following a script of its own
# (off the screen); the host sets a timer of one minute, a minute lasting ten
# seconds here; then a second Confederate player calls in from a real window and
# is never touched again. Nobody presses Next: the timer ends every phase on the
# machine of its side's Commander. The second caller's phase box of a Confederate
# phase closes when the Union turn begins, a new one opens with the next
# Confederate turn, and the host is never asked for a file name for a phase the
# timer ended (its automatic save is on, its battle unnamed).
# tm_asked: some window asks for a file name.
tm_asked() { [ -n "$(xdotool search --onlyvisible --name '^Save As$' 2>/dev/null)" ]; }
tm_not_asked() { ! tm_asked; }
tm_never_asked() { ! poll 30 tm_asked; }
# tm_said WORDS: the Confederate Commander's run has told that line.
tm_said() { grep -q "^script: $1" "$out/tmrebel/run.out"; }
shipped_home tmhost
shipped_home tmrebel
shipped_home tmsecond
cat >"$out/tmrebel/run.txt" <<'SCRIPT'
dialog ChooseDialog OK
timeout 300
minute 10000
dialog PlayerDialog OK 101=Rebel 102=0
dialog IPAddressDialog OK 1001=127.0.0.1
dialog KeyDialog OK
command 1002
phase 2 0 3
SCRIPT
start_in tmhost 0 0 1200 800 KDX_TEST_MINUTE_MS=10000
tm_host=$started
tm_host_main=$started_main
check "three machines: the host's window" [ -n "$tm_host_main" ]
modes_item "$tm_host_main" 31 "Player Dialog" || true
pid_key "$tm_host" "Player Dialog" Return
poll 100 pid_shows "$tm_host" 'Comm Dialog' || true
(cd "$out/tmrebel" && XDG_CONFIG_HOME=$out/tmrebel/config KDX_TEST_SCRIPT=run.txt QT_QPA_PLATFORM=offscreen \
  exec ../../kdx -T kessick.scn >"$out/tmrebel/run.out" 2>>"$out/kdx.log") &
tm_rebel=$!
remember "$tm_rebel"
check "three machines: the Confederate Commander joins" poll 600 tm_said "took s "
# Its key (the Key Dialog answered with nothing typed) changes no key: the host
# shows no box for it.
tm_no_key_box() { ! poll 30 pid_shows "$tm_host" 'Modem Message'; }
check "three machines: an empty key brings the host no box" tm_no_key_box
# Modes > Set Multi-Player Timer, 1 minute.
modes_item "$tm_host_main" 279 "Timer Dialog" || true
pid_key "$tm_host" "Timer Dialog" ctrl+a
xdotool type 1
xdotool key Return
poll 50 pid_shut "$tm_host" 'Timer Dialog' || true
check "three machines: the Commander's countdown runs" poll 300 tm_said "took A "
start_in tmsecond 0 0 1200 800 KDX_TEST_MINUTE_MS=10000
tm_second=$started
tm_second_main=$started_main
# Modes > Direct-Play Caller: the name as offered, then the host's address.
modes_item "$tm_second_main" 53 "Player Dialog" || true
pid_key "$tm_second" "Player Dialog" Return
pid_key "$tm_second" "IP Address Dialog" ctrl+a
xdotool type 127.0.0.1
xdotool key Return
check "three machines: the untouched caller's phase box of the Confederate turn opens" \
  poll 300 pid_shows "$tm_second" 'Phase Box'
grab timers-1-second-phase-box
check "three machines: the Union turn begins" poll 600 tm_said "at 1 0 0"
check "three machines: the untouched caller's phase box closes with the Confederate turn" \
  poll 50 pid_shut "$tm_second" 'Phase Box'
check "three machines: no Save As after the Confederate phases the timer ended" tm_not_asked
xdotool windowactivate --sync "$tm_second_main" 2>/dev/null || true
xdotool mousemove 600 650
grab timers-2-second-in-the-union-turn
check "three machines: the next Confederate turn begins" poll 600 tm_said "at 2 1 0"
check "three machines: the untouched caller's phase box of the next Confederate turn opens" \
  poll 50 pid_shows "$tm_second" 'Phase Box'
check "three machines: no Save As after the Union phases the timer ended" tm_not_asked
grab timers-3-second-next-turn
check "three machines: the second Union turn begins" poll 600 tm_said "at 2 0 0"
check "three machines: the untouched caller's box closes again" poll 50 pid_shut "$tm_second" 'Phase Box'
grab timers-4-host-union-turn-two
xdotool windowactivate --sync "$tm_second_main" 2>/dev/null || true
grab timers-5-second-union-turn-two
check "three machines: no Save As after the next Confederate turn" tm_never_asked
stop "$tm_rebel"
stop "$tm_second"
stop "$tm_host"
