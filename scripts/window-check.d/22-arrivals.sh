# The Union's first phase, with Wyndle's Brigade made to arrive at once, opens the
# Arrived dialog without a further Next: Next ends the Confederate turn, the next
# Next its Melee Phase; the Union's turn starts with the brigade arrived, and after
# the command report and the phase box the Arrived dialog opens. The questions on
# the way (asking before advancing, the first automatic save's file name) are
# answered; the save is cancelled. OK (Return) with no group chosen leaves the
# dialog open; Escape closes it.

start_game || return 0
main_window

check "a phase start with arrivals opens the Arrived dialog" to_arrivals
grab 13-arrived
arrived=$(xdotool search --onlyvisible --name "^Arrived Dialog$" | head -1) || true
if [ -n "$arrived" ]; then
  # Return is OK with no group chosen: the dialog stays, and the status line says why.
  xdotool windowactivate --sync "$arrived" key Return
  check "OK with no group chosen leaves the Arrived dialog open" never shut "^Arrived Dialog$"
  grab 14-arrived-nothing-chosen
  xdotool windowactivate --sync "$arrived" key Escape
  check "Escape closes the Arrived dialog" poll 50 shut "^Arrived Dialog$"
fi

end_game
