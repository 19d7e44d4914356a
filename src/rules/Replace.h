#pragma once

#include "rules/Unknown.h"

// Leaders lost from the map and their successors. Every rule that takes a leader
// off the map records it here; at the start of its side's Movement Phase each
// lost commander gets a successor: another leader of its organisation, the best
// commander of an organisation below it (who is then succeeded in turn), or, for
// a brigade, a replacement leader with the brigade's nearest units.
class Replace : public Unknown
{
  public:
    Replace();
    ~Replace() override;

    void LeaderLost(const Counter& leader, int column, int row, int kind);
    // Side -1 means the side to move. The hexes of the successors are appended
    // to `hexes`; the report, also stored in `report`, is empty when no leader
    // was replaced.
    TextString ReplaceLeaders(TextString& report, List<HexCoor>& hexes, int side);

  private:
    TextString SeekSuccessor(const Counter& lost, HexCoor at, List<HexCoor>& hexes);
    TextString TakeOver(const Counter& lost, Counter& successor, HexCoor hex, List<HexCoor>& hexes);
    TextString NewReplacementLeader(const Counter& lost, const Item* organization, HexCoor at,
                                    List<HexCoor>& hexes);
    // The first leader counter of the side, in map order, that belongs to the
    // organisation and is not of the item; null when there is none.
    Counter* OtherLeaderOf(const Item* organization, const Item* item, int side, HexCoor& hex);
};
