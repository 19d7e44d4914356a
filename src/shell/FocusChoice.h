#pragma once

#include "foundation/List.h"
#include "model/Counter.h"

#include <functional>
#include <vector>

// Which counter an overlay that follows the hex panel's selection is drawn for.

// The commanding leader whose command range the overlay shows: among the selected
// counters, in order, the one commanding the highest level (the earlier on a tie); a
// selected counter under fog of war stops the search and sets `refused`. With no
// selection the same choice over the whole stack, skipping counters under fog. Null
// when none commands.
const Counter* CommandRangeLeader(const std::vector<const Counter*>& selected, const List<Counter>& stack,
                                  const std::function<bool(const Counter&)>& fogged, bool& refused);

// The counter whose reachable hexes or fire range the overlay shows: the first selected
// counter that is not a leader, else the first selected one; null with no selection.
const Counter* OverlayCandidate(const std::vector<const Counter*>& selected);
