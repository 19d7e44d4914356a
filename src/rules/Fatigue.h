#pragma once

#include "rules/Replace.h"

// Fatigue points from firing, being fired on, losses and acting at night, up to
// the parameter data's maximum; a gunboat's points are its damage. Recovery
// belongs to the rest rules.
class Fatigue : public Replace
{
  public:
    Fatigue();
    ~Fatigue() override;

    // 0 below 300 points, 1 below 600, else 2.
    static int FatigueLevel(const Counter& counter);
    // Adds points up to the maximum; a counter already at the maximum gets the
    // morale check mark instead when markCap is set. Uncrewed guns take none.
    void AddFatigue(Counter& counter, int amount, bool markCap);
    // The fatigue that fire or combat of strength `base` causes: one draw from
    // the rules' generator on every call.
    int RandomFatigue(int base);
    void FiredFatigue(Counter& counter, int amount);
    void LossFatigue(Counter& counter, int amount);
    // The night penalty, once per activity: only while the counter is not yet active.
    void NightMoveFatigue(Counter& counter);

  private:
    void ApplyFatigue(Counter& counter, int amount, bool loss);
};
