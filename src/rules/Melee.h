#pragma once

#include "rules/Rout.h"

#include <vector>

// Close combat: a defending hex is named, units of the side to move in the hexes
// around it are committed to the attack, the odds may be asked, and the melee is
// resolved with losses, fatigue, disruption, leader casualties and, when the
// attack wins, the defenders' retreat, the capture of what stays and the
// attackers' advance.
//
// The committed counters carry the attacking flag; that flag is the lasting
// state of the pending melee, and the totals below are recomputed from it
// before every check, commitment, prediction and resolution.
class Melee : public Rout
{
  public:
    Melee();
    ~Melee() override;

    // ---- Composition ----
    TextString BeginMelee(int x, int y);
    bool BeginMeleeI(int x, int y, bool checkPhase);
    // Drops the pending melee; the counters around its hex stop attacking.
    void ClearMelee();
    // indices are 1-based positions in the stack of (x, y).
    TextString AddToMelee(int x, int y, const int* indices, int count);
    bool AddToMeleeI(int x, int y, const int* indices, int count);
    bool AddAttacker(int x, int y, Counter& counter);
    bool CheckAttackingUnit(const Counter& counter);
    TextString CheckMelee();
    // The forces and the prediction; the odds class (-3 .. 3) goes to oddsOut.
    TextString MeleeOdds(int& oddsOut);
    void Recompute();
    // A pending melee against a hex holding nothing but a bridge.
    bool IsBridgeMelee() const;
    // From the attacker's over the defender's expected loss: -3 (strong for the
    // defender) .. 3 (strong for the attacker).
    static int OddsClass(int attackerLoss, int defenderLoss);

    // ---- Resolution ----
    TextString ResolveMelee();

    HexCoor defendingHex;
    int defenceForce = 0;
    int defendingUnits = 0;
    int defenceMen = 0;
    bool defendersMounted = true;
    int attackForce = 0;
    int attackingUnits = 0;
    int attackMen = 0;
    bool attackersMounted = true;
    // The refusal of the last failed worker.
    const char* meleeMessage = "";

  protected:
    // The percent modifier of the defending hex's side toward the attacking hex
    // (d from the defending hex): hexside features, breastworks and elevation.
    int HexsideModifier(int ax, int ay, Direction d) const;

  private:
    bool RefuseMelee(const char* text);
    void ComputeDefence(int x, int y);
    void AddAttackStrength(int x, int y, Direction d, const Counter& counter, bool leaderInHex);
    // The attacking counters around the defending hex, by item, in direction
    // order from Up and stack order.
    struct Member {
        const Item* item;
        HexCoor hex;
    };
    std::vector<Member> Attackers(bool unitsOnly) const;
    Counter* Find(const Member& member);

    TextString Combat();
    TextString Overrun();
    TextString BridgeMelee();
    int DefenderLosses(int loss, bool won);
    int AttackerLosses(int loss, bool won);
    TextString MeleeLeaderCheck(int x, int y, bool attackingOnly, bool& hit);
    // Beaten defenders leave the hex: gunboats first, then the other fighting
    // counters (guns only without the gun-capture rule).
    TextString RetreatDefenders(bool gunboatsOnly);
    TextString CaptureDefenders(TextString& supplyText);
    void Advance();
};
