#pragma once

#include "rules/Retreat.h"

// Whether one hex can be seen from another. The eyes are at ground level: the
// sight line runs from the viewer's ground to the target's ground, and every hex
// in between blocks when its terrain (or, where forces stand, the height of a man)
// rises above that line. Equal slopes do not block.
class Sight : public Retreat
{
  public:
    Sight();
    ~Sight() override;

    // The visibility of the time of day, cut by the weather's.
    int MaxVisibility() const;
    // True when (x2, y2) can be seen from (x1, y1). A failure leaves the hex that
    // blocked in BlockingHex(); with `report` also its reason in LineOfSightText().
    bool LineOfSight(int x1, int y1, int x2, int y2, bool report);
    // LineOfSight without a report; the blocking hex is cleared again on failure.
    bool CanSee(int c1, int r1, int c2, int r2) override;
    // The reason of the last failure that was reported; shared by every engine.
    static const TextString& LineOfSightText();

    HexCoor BlockingHex() const { return _blocking; }
    void SetBlockingHex(HexCoor hex) { _blocking = hex; }
    // While set, every hex between viewer and target is tested for units, known
    // to the viewing side or not; the spotting passes set it.
    bool ScanFlag() const { return _scan != 0; }
    void SetScanFlag(bool on) { _scan = on ? 1 : 0; }
    // How many tests were made since the engine was built; the benchmarks count them.
    uint64_t SightTests() const { return _sight_tests; }

  protected:
    uint8_t _scan = 0;
    uint8_t _report = 0;
    HexCoor _blocking;

  private:
    uint64_t _sight_tests = 0;

    // One walk's fixed values: viewer, target, distance D and rise R in feet.
    struct SightLine {
        int vx, vy, tx, ty;
        int32_t distance;
        int32_t rise;
    };
    // Why the hex between viewer and target would stop the line: null when it
    // would not, and off the map, where nothing blocks.
    const char* Obstacle(const SightLine& line, int x, int y);
    // Records the hex that stopped the line, and returns true.
    bool Stop(int x, int y, const char* reason);
    bool Blocks(const SightLine& line, int x, int y);
    bool ColumnWalk(const SightLine& line);
    bool SideWalk(const SightLine& line);
    bool BoundaryWalk(const SightLine& line, bool below);
    bool GeneralWalk(const SightLine& line, Direction sector);
    bool Fail(const char* text);
};
