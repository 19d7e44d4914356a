# The Union's first phase, with Wyndle's Brigade made to arrive at once, opens the
# Arrived dialog without a further Next: Next ends the Confederate turn, the next
# Next its Melee Phase; the Union's turn starts with the brigade arrived, and after
# the command report and the phase box the Arrived dialog opens. The questions on
# the way (asking before advancing, the first automatic save's file name) are
# answered; the save is cancelled.

start_game || return 0
main_window

check "a phase start with arrivals opens the Arrived dialog" to_arrivals
grab 13-arrived
arrived=$(xdotool search --onlyvisible --name "^Arrived Dialog$" | head -1) || true
[ -n "$arrived" ] && xdotool windowactivate --sync "$arrived" key Escape

end_game
