# The host's turn timer (its minute shortened by KDX_TEST_MINUTE_MS) closes the
# automatic save's Save As and then the next phase's box, both left open, and ends
# the phases, no Save As after.
#
# The host plays the Union, whose turn it is (reached by Next through the
# Confederates' turn and its Melee Phase, the automatic save cancelled, the arrived
# group left waiting), with a timer of one minute, a minute lasting fifteen seconds
# here (KDX_TEST_MINUTE_MS). The player presses Next and walks away from the automatic
# save's Save As: when the minute has run it closes and the phase moves on. The
# Melee Phase's box, left open too, closes when its minute has run and that phase
# ends; no Save As comes after a phase the timer ended.
# The status line with the control icon at its right end: the phase and its control.
control_state=(1100 14 4 783)
export KDX_TEST_MINUTE_MS=15000
timer_started=yes
start_game || timer_started=""
unset KDX_TEST_MINUTE_MS
if [ -n "$timer_started" ]; then
  window=$(find_window 300 --name "^$main_title\$") || true
  xdotool windowmove --sync "$window" 0 0
  xdotool windowsize --sync "$window" 1200 800
  to_arrivals || true
  arrived=$(xdotool search --onlyvisible --name "^Arrived Dialog$" | head -1) || true
  [ -n "$arrived" ] && xdotool windowactivate --sync "$arrived" key Escape
  poll 50 shut '^Arrived Dialog$' || true
  # Modes > Direct-Play Host, then Modes > Set Multi-Player Timer, 1 minute.
  modes_item "$window" 31 "Player Dialog" || true
  player=$(find_window 100 --name "^Player Dialog$") || true
  [ -n "$player" ] && xdotool windowactivate --sync "$player" key Return
  find_window 100 --name "^Comm Dialog$" >/dev/null || true
  modes_item "$window" 279 "Timer Dialog" || true
  timer=$(find_window 100 --name "^Timer Dialog$") || true
  check "timer: the Timer Dialog opens for the host" [ -n "$timer" ]
  type_name "$timer" 1
  poll 50 shut '^Timer Dialog$' || true
  activate
  xdotool key ctrl+n
  # to_save_as: the arrived group left waiting again, the advance confirmed; true
  # once the automatic save's Save As is up.
  to_save_as() {
    local id
    shows '^Save As$' && return 0
    id=$(xdotool search --onlyvisible --name "^Arrived Dialog$" 2>/dev/null | head -1) || true
    [ -n "$id" ] && xdotool windowactivate --sync "$id" key Escape 2>/dev/null
    id=$(xdotool search --onlyvisible --name "^Ask Before Advancing$" 2>/dev/null | head -1) || true
    [ -n "$id" ] && xdotool windowactivate --sync "$id" key Return 2>/dev/null
    return 1
  }
  check "timer: Next opens the automatic save's Save As" poll 100 to_save_as
  grab timer-1-save-as-left-open
  check "timer: the Save As left open closes when the minute has run" poll 300 shut '^Save As$'
  check "timer: the next phase's box opens" poll 100 shows '^Phase Box$'
  # The pointer off the toolbar, whose help would stand in the status line.
  xdotool mousemove 600 650
  piece timer-status-melee control_state
  grab timer-2-phase-box-left-open
  check "timer: the phase box left open closes when the minute has run" poll 300 shut '^Phase Box$'
  check "timer: the phase the timer ended is over" poll 50 changed_from timer-status-melee timer-status-after control_state
  check "timer: no Save As comes after a phase the timer ended" never shows '^Save As$'
  grab timer-3-ended
fi
quit_run "timer run"
