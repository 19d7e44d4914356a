#pragma once

#include "rules/Supply.h"

// Command control: at the start of its Movement Phase every commanding leader of
// the side to move is rated for the turn, a growing modifier passing down the
// chain of command with a die per leader; then disrupted units may recover under
// their leader's rating. A leader's rating of the turn stands in its counter's
// strength; out-of-range and failed leaders are marked on their counters.
class Command : public Supply
{
  public:
    Command();
    ~Command() override;

    // Rates the leaders (CommandUpdate), then lets every disrupted unit of the
    // side to move try to recover; the hexes of recovered units are appended
    // to `hexes`. The report, also stored in `report`, is empty when no unit
    // was disrupted.
    TextString CommandCheck(TextString& report, List<HexCoor>& hexes);
    // Rates the commanding leaders of the side to move for the turn.
    void CommandUpdate();

    // The command radius of the counter's command organisation; 0 for a counter
    // that is not a commander unless `force` is set.
    int CommandRange(const Counter& counter, bool force) const;
    // The command distance of the level above the counter's organisation; 0 for
    // an army.
    int SuperiorRange(const Counter& counter) const;
    // What the counter adds to its own command roll: a leader's rating, a gun's
    // quality, 1 for anything else; one less at night.
    int CommandStrength(const Counter& counter) const;
    // Rates the leader under the modifier from above and rolls its check; the
    // modifier it passes on, 0 when it failed.
    int AssignModifier(Counter& leader, int modifier);
    // What the unit's leader adds to its recovery roll; marks the unit out of
    // command when it has no leader on the map or stands beyond his radius.
    int LeaderModifier(Counter& unit, int column, int row);

  private:
    // One commanding leader of the side to move. The counter is the one on the
    // map, so an entry is good only until the next change of a stack.
    struct CommandEntry {
        Counter* leader = nullptr;
        HexCoor hex;
        const Item* superior = nullptr;
    };

    // Builds the check list and rates every leader on it; the list is left for
    // a unit check that follows at once.
    void RateLeaders();
    void ListCommanders();
    void FindSuperiors();
    // Hands the modifier from the leaders of `organization` at `hex` to the
    // entries under it, and on down.
    void PassDown(const Item* organization, int modifier, HexCoor hex);
    int CommandDistance(const Counter& counter, int level) const;

    // Empty outside CommandCheck and CommandUpdate: its counters die with the
    // next move or loss.
    List<CommandEntry> _command_list;
};
