#pragma once

#include "ai/AIMelee.h"

// The computer opponent's fire, one shot at a time along the scan of the
// current order: FireAI finds the next firing unit and target and announces
// it; FireOk, on the next step, resolves it through the fire rules. AutoFire
// picks the best-placed unit of the side to move to fire at a given hex.
class AIFire : public AIMelee
{
  public:
    AIFire();
    ~AIFire() override;

    // The next fire of the side to move: its report, with the firing and
    // target hexes and the firing counter's 1-based position; "" with (-1, -1)
    // and 0 when its orders offer none. `gunsOnly` restricts the fire phases'
    // search to guns whose order has no priority.
    TextString FireAI(TextString& text, HexCoor& from, HexCoor& to, int& position, bool gunsOnly);
    // Resolves the fire the last FireAI chose, once, while its firer still
    // stands at its place and can fire and, for a direct fire, the target hex
    // is still the enemy's. Otherwise "" with (-1, -1), and nothing changes.
    TextString FireOk(TextString& text, HexCoor& from, HexCoor& to, TextString& ammoReport);
    // "Auto-fire from ", the firer's name (not under fog of war) and hex: the
    // nearest counter of the side to move that may fire at the hex; "", (-1, -1)
    // and 0 when none may.
    TextString AutoFire(TextString& text, HexCoor& from, int& position, int c, int r);
    // The target at exactly range r from the scan hex in the firer's front
    // arc, by the priority of its counters (lowest wins, the first found on
    // ties); (-1, -1) for none.
    HexCoor BestTarget(const Counter& firer, int range) const;
    // The seed of the layer's choosers: ScanKey ^ the firing position.
    uint32_t FireKey() const;

    // The priority of one counter as a target at the range over terrain whose
    // combat modifier is `terrain`; 0 when it is none.
    static int TargetPriority(const Counter& counter, int range, int terrain);
    // The most casualties one counter of the hex would suffer from the firer at
    // distance d, when at least the firer's opportunity weight; 0 when no
    // counter is worth it or the enemy does not hold the hex.
    int FireWorth(const Counter& firer, HexCoor from, HexCoor at, int d) const;
    // How far the firer reaches, fully or half.
    int Reach(const Counter& firer, bool half) const;

    const TextString& FireReport() const { return _fireReport; }
    int TargetPosition() const { return _targetPosition; }

  private:
    enum class ScanResult { kNone, kFired, kSkipOrder };

    ScanResult FireAtScanHex(const Order& order, bool offensive, bool gunsOnly);
    // The direct-fire steps of one firer at the scan hex; the square is
    // searched around `centre`, with half the reach when asked.
    bool ChooseTarget(const Counter& firer, int position, HexCoor centre, bool half);
    bool SearchSquare(const Counter& firer, int position, HexCoor centre, bool half, HexCoor& found);
    bool IndirectFire(const Counter& firer, int position);
    bool MayFire(int position, HexCoor at);
    // Casualties one counter would suffer; -1 when it is no target for the firer.
    int ExpectedLoss(const Counter& firer, const Counter& target, HexCoor from, HexCoor at, int d) const;
    // Announces the fire of the firer at the hex: report, target counter,
    // fields and the fire record.
    void TakeTarget(const Counter& firer, int position, HexCoor at);
    void Announce(const Counter& firer);

    TextString _fireReport;
    HexCoor _firingHex;
    HexCoor _targetHex;
    int _firingPosition = 0;
    int _targetPosition = 0;
    int _targetPlace = Direction::Up;
    int _firerPlace = Direction::Up;
    // What FireOk checks before it resolves: a choice is waiting, for this
    // battle, by this item.
    bool _firePending = false;
    uint32_t _fireSerial = 0;
    const Item* _firerItem = nullptr;
};
