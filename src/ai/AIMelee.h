#pragma once

#include "ai/AI.h"

// The computer opponent's melee, one attack at a time along the scan of the
// current order: MeleeStep finds the next attack, sets it up as the pending
// melee of the melee rules and announces it; MeleeOk, on the next step,
// resolves it and brings the order areas around the melee hex up to date.
class AIMelee : public AI
{
  public:
    AIMelee();
    ~AIMelee() override;

    // The next melee of the side to move with its report, the defending hex in
    // `hex`; "" and (-1, -1) when the remaining orders offer none.
    TextString MeleeStep(TextString& text, HexCoor& hex);
    // Resolves the melee the last MeleeStep announced and returns its report.
    // With no such melee pending (none announced, already resolved, dropped by
    // the melee rules meanwhile, another battle read, or no attacker left) it
    // returns "" with (-1, -1) and changes nothing.
    TextString MeleeOk(TextString& text, HexCoor& hex);
    // Offers the counters of every neighbour of the hex that the side not to
    // move holds to that side's orders.
    void UpdateOrders(int c, int r);
    // Whether a counter of the organisation at the scan hex can start a melee;
    // on success the melee is pending in the melee rules. `report` goes to the
    // melee rules' phase test.
    bool TryMelee(const Item* organization, bool report);

  private:
    // The attack from `from` across its hexside `d` for the organisation.
    bool AttackTest(HexCoor from, Direction d, const Item* organization, bool report);
    // A ranged stack that would attack alone: friends stand beside it, none
    // beside the defenders, and the defenders hold a unit that is not a gun.
    bool LoneAttacker(HexCoor from, HexCoor defending) const;
    // Men of the defending hex: units that are not guns, and the crews of
    // manned guns.
    int32_t DefenderStrength(int c, int r) const;

    TextString _meleeReport;
    HexCoor _meleeHex;
    uint32_t _meleeSerial = 0;
};
