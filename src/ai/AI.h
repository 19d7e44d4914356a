#pragma once

#include "ai/AIData.h"
#include "ai/Column.h"
#include "ai/OrderSet.h"

#include <cstdint>
#include <iosfwd>
#include <vector>

// The layer that the computer opponent's steps share. It holds each side's
// control mode and fog-of-war flag, the order set, the opponent's parameters, a
// grid of hex distances to the nearest enemy combat unit and a scan cursor that
// walks the area of the current order hex by hex in one of eight sweep orders.
// It answers the engine's questions about computer play, keeps order areas up
// to date between phases, writes the trace line of the opponent's log and saves
// its state with a battle.
//
// The current order is held as its 1-based position in the side to move's list,
// and looked up on every use: a list that was sorted, changed or emptied can
// never leave it pointing at an order that is gone (a position past the end is
// no current order).
using AIBase = Column;

class AI : public AIBase
{
  public:
    // Control modes of a side.
    static constexpr int kManual = 0;
    static constexpr int kCommanderControl = 1;
    static constexpr int kFullControl = 2;

    AI();
    ~AI() override;

    // ---- Engine questions ----
    // Under fog of war a hex of the enemy reads as empty until it is spotted;
    // abandoned guns stay hidden from a side under fog that has not spotted them.
    bool IsHexOccupied(int c, int r) const override;
    int AIMode(int side) const override;
    int AIStackLimit() const override;
    int AIColumnStackLimit() const override;
    int AIStackRange() const override;
    // False once the game is over, so that the end shows every unit.
    bool IsFOW(int side) const override;
    bool IsEnemyFOW(int side) const override;
    // Hex steps from every hex to the nearest combat unit of the side not to
    // move, counted down from parameter 2; terrain plays no part.
    void MakeEnemyDistance() override;
    // 0 on an enemy hex, one more per hex, parameter 2 where no enemy is near.
    int EnemyDistance(int c, int r) const override;
    int EnemyDistanceLimit() const override;
    bool ReadModuleData() override;

    // ---- Battle and phase ----
    // A new battle: the order set, the current order and the scan are cleared,
    // then the scenario starts through the layers below.
    bool New(std::istream& in, TextString& report, List<Arrival>& arrivals, List<int32_t>& released,
             List<HexCoor>& hexes);
    // The phase start of the layers below, then the orders of the side to move
    // (StartPhaseOrders). The phase report, or "" (also in `report`) when the
    // side to move plays under fog of war.
    TextString NewPhase(TextString& report, List<HexCoor>& hexes, List<HexCoor>& routHexes,
                        List<Arrival>& arrivals, List<int32_t>& released);
    // The empty battle: the layers below cleared, the current order, the scan
    // and both fog-of-war flags gone.
    void Reset();

    // ---- Control ----
    void SetAIMode(int side, int mode);
    void SetFOWFlag(int side, bool fow);
    bool FOWFlag(int side) const { return IsSide(side) && _fow[side]; }
    OrderSet& Orders() { return _orders; }
    const OrderSet& Orders() const { return _orders; }
    const AIData& Parameters() const { return _parameters; }
    AIData& Parameters() { return _parameters; }
    // Parameter n of the opponent's data.
    int32_t Parameter(int n) const { return _parameters.Parameter(n); }

    // Empties the side's orders; for the side to move the current order and the
    // scan go too.
    void ClearSideOrders(int side);
    // What follows the phase start of the layers below for the side to move:
    // areas rebuilt, arrivals offered to the orders, the orders sorted and the
    // first made current with its scan started.
    void StartPhaseOrders();

    // ---- The current order and its scan ----
    // Null when there is none.
    Order* CurrentOrder();
    const Order* CurrentOrder() const;
    // 1-based in the side to move's list; 0 for none.
    int CurrentPosition() const;
    // Makes the order at the position current (none outside the list).
    void SetCurrentPosition(int position);
    // The next order of the list becomes current and its scan starts; false
    // when no order is left.
    bool NextOrder();
    HexCoor ScanHex() const { return _scanHex; }
    int SweepOrder() const { return _sweep; }
    // The sweep order of an order: its direction, or the other axis from the
    // same corner when its leader stands at a hex and is not in column.
    static int SweepOf(const Order& order);
    void StartScan();
    void NextScanHex();
    // Smallest and largest enemy distance over the current order's hexes, as
    // the last scan started in a Movement Phase found them.
    int MinEnemyDistance() const { return _minEnemyDistance; }
    int MaxEnemyDistance() const { return _maxEnemyDistance; }

    // ---- Orders of units ----
    int OrderType(const Item* item) const;
    bool IsUnderDefendOrder(const Counter& counter) const;
    // The order of the counter's item, or else of its command organisation.
    bool OrderOf(const Counter& counter, Order& out) const;
    void RebuildOrderArea(Order& order, int side);
    void RebuildAreas(int side);
    void AddHexToOrders(int c, int r, int side);

    // ---- Other questions ----
    // Whether an action at the hex may be shown to the side to move's player.
    bool IsVisible(int c, int r) const;
    bool IsPenaltyObjective(int c, int r, int side) const;
    // The seed of the opponent's choosers: scan column ^ scan row ^ the five
    // fields of the battle date.
    uint32_t ScanKey() const;
    // One line of the opponent's log; written only at A/I log level 1 or more.
    void Trace(const char* label, const Order& order) const;
    // The trace line as Trace writes it.
    std::string TraceLine(const char* label, const Order& order) const;

    // ---- Saved battle ----
    // The lower layers' part, then both sides' orders, the current order's
    // position and the scan hex. A section that is missing altogether (a
    // scenario) reads as no orders.
    bool Read(std::istream& in, bool upgrade);
    bool Write(std::ostream& out) const;

  protected:
    static bool IsSide(int side) { return side == 0 || side == 1; }
    // Whether the counter belongs to the organisation: its command organisation
    // or its own item.
    static bool BelongsTo(const Counter& counter, const Item* organization);
    // Forgets the current order and the scan.
    void ForgetCurrent();
    // Both sides' orders, the current order's position and the scan hex, as the
    // battle file holds them after the lower layers' part; read as a file of the
    // given version writes them.
    bool WriteOrderSection(std::ostream& out) const;
    bool ReadOrderSection(std::istream& in, int32_t version);
    // Grows whenever another battle takes the engine's place (a read, a new
    // battle, a reset), so that a step announced for the old one is not
    // carried out in the new one.
    uint32_t BattleSerial() const { return _battleSerial; }

  private:
    void FitDistanceGrid();
    // Smallest and largest enemy distance over the order's eligible hexes.
    void MeasureEnemyDistances(const Order& order);
    bool ReadSection(std::istream& in);

    // Parameter 2 minus the hex steps to the nearest enemy, [column][row].
    HexGrid<int> _distance;
    int _minEnemyDistance = 0;
    int _maxEnemyDistance = 0;
    int _mode[2] = {kManual, kManual};
    bool _fow[2] = {false, false};
    OrderSet _orders;
    int _current = 0;
    HexCoor _scanHex;
    int _sweep = 1;
    AIData _parameters;
    // The breadth-first queue of MakeEnemyDistance, kept between calls.
    std::vector<HexCoor> _queue;
    uint32_t _battleSerial = 0;
};
