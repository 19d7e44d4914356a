/*
 * Keeps each side's record of which hexes it has spotted or only detected, built on the
 * line-of-sight tests of Sight. UpdateAll rebuilds the whole record from the side to move's
 * stacks, feature hexes and skirmisher screens. NewPhaseSpotting wraps it: it snapshots both sides
 * into _previous first, then lists every hex whose state changed, with the hexes UpdateSpotting
 * marked in _changed since. The single-hex queries and SpotFrom test live lines of sight within a
 * radius cut to the visibility. SpotSight and SpotFrom put the blocking hex back after their
 * tests.
 */
#include "rules/Spotted.h"

#include "foundation/Logging.h"
#include "model/Misc.h"

#include <algorithm>

namespace
{

// The spotting radius of a full update is never below this, so that fixed units
// near an enemy are released even when little can be seen.
constexpr int kMinSpotRadius = 5;
// Enemies within this distance of a viewing hex give its fixed units the release mark.
constexpr int kReleaseRange = 5;
// Wagons and routed units see only this far, and only detect.
constexpr int kWeakRange = 3;

bool IsSpotter(const Counter& counter)
{
    return CounterType(counter) != kSupplyItem && !counter.HasFlags(kRouted | kUncrewed | kSpiked);
}

bool IsWeakSpotter(const Counter& counter)
{
    // A counter that is uncrewed or spiked but not routed is neither kind of spotter.
    return CounterType(counter) == kSupplyItem || counter.HasFlags(kRouted);
}

// The scan flag set for the life of the object, and its old value put back after.
class ScanScope
{
  public:
    explicit ScanScope(Sight& sight) : m_sight(sight), m_was(sight.ScanFlag()) { sight.SetScanFlag(true); }
    ~ScanScope() { m_sight.SetScanFlag(m_was); }
    ScanScope(const ScanScope&) = delete;
    ScanScope& operator=(const ScanScope&) = delete;

  private:
    Sight& m_sight;
    bool m_was;
};

} // namespace

Spotted::Spotted()
{
    TraceScope trace(1, "Spotted::Spotted");
}

Spotted::~Spotted()
{
    TraceScope trace(1, "Spotted::~Spotted");
}

bool Spotted::ReadModuleData()
{
    TraceScope trace(1, "Spotted::ReadModuleData");
    _previous[0].Free();
    _previous[1].Free();
    _changed.Free();
    const bool read = Sight::ReadModuleData();
    AllocateSpotting();
    return read;
}

void Spotted::AllocateSpotting()
{
    const int width = _counters.Width();
    const int height = _counters.Height();
    // Only _changed's size is compared; both _previous grids are always allocated with it, and
    // reallocating loses every recorded state.
    if (_changed.Width() == width && _changed.Height() == height)
        return;
    _previous[0].Allocate(width, height, kNotSeen);
    _previous[1].Allocate(width, height, kNotSeen);
    _changed.Allocate(width, height, 0);
}

bool Spotted::HexChanged(int c, int r) const
{
    return _changed.Holds(c, r) && _changed[c][r] != 0;
}

bool Spotted::HasSpotter(int c, int r, bool weak) const
{
    for (const Counter& counter : Stack(c, r))
        if (weak ? IsWeakSpotter(counter) : IsSpotter(counter))
            return true;
    return false;
}

bool Spotted::IsFeatureHex(int c, int r) const
{
    return !Breastworks(c, r).IsEmpty() || HasHexFlags(c, r, kHexAbatis | kHexTrench) || HasBridge(c, r);
}

std::vector<HexCoor> Spotted::OccupiedHexes() const
{
    std::vector<HexCoor> hexes;
    // Column-major order sorts the list by column, then row, which lets SpotFromHex binary-search
    // it by column.
    for (int c = 0; c < _counters.Width(); ++c)
        for (int r = 0; r < _counters.Height(); ++r)
            if (!_counters[c][r].IsEmpty())
                hexes.emplace_back(c, r);
    return hexes;
}

void Spotted::MarkRelease(int c, int r)
{
    for (Counter& counter : Stack(c, r))
        if (counter.HasFlags(kFixed))
            counter.SetFlags(kReleaseMark);
}

void Spotted::UpdateAll()
{
    TraceScope trace(2, "Spotted::UpdateAll");
    ProfileScope profile(Profiling(), ProfileEntry::Spotting);
    // Set for the whole update, so units in between block whether the viewer knows them or not.
    ScanScope scan(*this);
    ClearSpotted();
    const int side = SideToMove();
    const int enemy = OtherSide(side);
    const std::vector<HexCoor> occupied = OccupiedHexes();
    for (int c = 0; c < Width(); ++c) {
        for (int r = 0; r < Height(); ++r) {
            // An empty hex has holder -1 and falls through to the feature test.
            const int holder = TopUnitSide(c, r);
            // Only the side to move's stacks are viewers; each line they test also decides what
            // the enemy at its far end sees of them.
            if (holder == side && holder != -1)
                SpotFromHex(c, r, side, occupied);
            else if (holder == enemy && holder != -1 && !AllAbandoned(c, r))
                SetSpotted(enemy, c, r, kSpotted);
            else if (IsFeatureHex(c, r))
                SeeFeatureHex(c, r, occupied);
        }
    }
    // Skirmishers detect what comes into their screen, seen or not.
    for (const HexCoor& hex : occupied) {
        const int holder = TopUnitSide(hex.column, hex.row);
        const int other = OtherSide(holder);
        // Runs after the sight pass, so only hexes the other side still does not see become
        // detected.
        if (other != -1 && Units::Spotted(other, hex.column, hex.row) == kNotSeen &&
            InSkirmisherScreen(hex.column, hex.row, holder))
            SetSpotted(other, hex.column, hex.row, kDetectedOnly);
    }
}

// Works on the map as it stands and cannot see anything else: every visit of a
// hex the plain walk over the box would make, in the same order, since the
// occupied hexes are listed in map order and nothing else is ever a target.
void Spotted::SpotFromHex(int x, int y, int side, const std::vector<HexCoor>& occupied)
{
    const int enemy = OtherSide(side);
    const bool spotter = HasSpotter(x, y, false);
    const bool weak = HasSpotter(x, y, true);
    if (!AllAbandoned(x, y))
        SetSpotted(side, x, y, kSpotted);
    // Lines past the visibility always fail, but the box still reaches 5 hexes for the release
    // rule: with visibility 2, an enemy 4 away stays unseen yet can release the fixed units here.
    const int radius = std::max(MaxVisibility(), kMinSpotRadius);
    int c0, c1, r0, r1;
    ClampBox(x, y, radius, c0, c1, r0, r1);
    const auto first = std::lower_bound(occupied.begin(), occupied.end(), c0,
                                        [](const HexCoor& hex, int column) { return hex.column < column; });
    for (auto it = first; it != occupied.end() && it->column <= c1; ++it) {
        const int c = it->column, r = it->row;
        if (r < r0 || r > r1)
            continue;
        const int d = HexDistance(x, y, c, r);
        if (d > radius)
            continue;
        const int holder = TopUnitSide(c, r);
        // Targets are enemy stacks and own stacks whose counters are all abandoned, which their
        // own holder did not mark as seen.
        if (holder != enemy && !(holder == side && AllAbandoned(c, r)))
            continue;
        if (!SpotSight(x, y, c, r)) {
            // Under the alternate rule an unseen enemy within 5 also releases; otherwise release
            // needs a seen enemy spotter.
            if (holder == enemy && HasRule(kRuleAlternateFixedRelease) && d <= kReleaseRange)
                MarkRelease(x, y);
            continue;
        }
        // One line serves both directions: a spotter at the target identifies the viewer, a weak
        // one within 3 only detects it, and detection never overwrites a spotted state.
        if (HasSpotter(c, r, false)) {
            SetSpotted(enemy, x, y, kSpotted);
            if (holder == enemy && d <= kReleaseRange)
                MarkRelease(x, y);
        } else if (HasSpotter(c, r, true) && d <= kWeakRange && Units::Spotted(enemy, x, y) == kNotSeen) {
            SetSpotted(enemy, x, y, kDetectedOnly);
        }
        // The viewing side likewise: a spotter here identifies anywhere in the radius, a weak one
        // detects within 3.
        if (spotter)
            SetSpotted(side, c, r, kSpotted);
        else if (weak && d <= kWeakRange && Units::Spotted(side, c, r) == kNotSeen)
            SetSpotted(side, c, r, kDetectedOnly);
    }
}

// Field works and bridges are seen by whoever has a line of sight to them.
void Spotted::SeeFeatureHex(int x, int y, const std::vector<HexCoor>& occupied)
{
    for (const HexCoor& hex : occupied) {
        const int holder = TopUnitSide(hex.column, hex.row);
        // Each occupied hex's holder tests its own line, so both sides can see a feature; a side
        // that already sees it is skipped.
        if (holder != -1 && Units::Spotted(holder, x, y) != kSpotted && SpotSight(x, y, hex.column, hex.row))
            SetSpotted(holder, x, y, kSpotted);
    }
}

void Spotted::NewPhaseSpotting(List<HexCoor>& hexes)
{
    TraceScope trace(2, "Spotted::NewPhaseSpotting");
    AllocateSpotting();
    // Snapshot of both sides before UpdateAll clears and rebuilds them.
    for (int side = 0; side < 2; ++side)
        for (int c = 0; c < _changed.Width(); ++c)
            for (int r = 0; r < _changed.Height(); ++r)
                _previous[side][c][r] = Units::Spotted(side, c, r);
    UpdateAll();
    for (int c = 0; c < _changed.Width(); ++c) {
        for (int r = 0; r < _changed.Height(); ++r) {
            // A hex is listed once even when both sides and _changed differ; the list is appended
            // to, not cleared, and every mark is reset.
            if (_changed[c][r] || _previous[0][c][r] != Units::Spotted(0, c, r) || _previous[1][c][r] != Units::Spotted(1, c, r))
                hexes.Add(HexCoor(c, r));
            _changed[c][r] = 0;
        }
    }
}

bool Spotted::SpotSight(int c1, int r1, int c2, int r2)
{
    // LineOfSight overwrites the blocking hex; putting it back keeps spotting from changing what a
    // caller reads from BlockingHex.
    const HexCoor blocking = _blocking;
    const bool seen = LineOfSight(c1, r1, c2, r2, false);
    _blocking = blocking;
    return seen;
}

bool Spotted::SeenBySpotterOf(int x, int y, int side, int range)
{
    int c0, c1, r0, r1;
    ClampBox(x, y, range, c0, c1, r0, r1);
    for (int c = c0; c <= c1; ++c)
        for (int r = NextOccupiedRow(c, r0, r1); r <= r1; r = NextOccupiedRow(c, r + 1, r1))
            if (TopUnitSide(c, r) == side && HexDistance(c, r, x, y) <= range && HasSpotter(c, r, false) &&
                SpotSight(c, r, x, y))
                return true;
    return false;
}

void Spotted::UpdateSpotting(int x, int y)
{
    TraceScope trace(3, "Spotted::UpdateSpotting");
    ProfileScope profile(Profiling(), ProfileEntry::Spotting);
    const int enemy = OtherSide(TopUnitSide(x, y));
    // Nothing to do for an empty hex or one whose state is already other than unseen.
    if (enemy == -1 || HexSpotted(x, y) != kNotSeen)
        return;
    // Beyond the maximum visibility no line of sight runs.
    if (SeenBySpotterOf(x, y, enemy, MaxVisibility()))
        SetSpotted(enemy, x, y, kSpotted);
    else if (InSkirmisherScreen(x, y, OtherSide(enemy)))
        SetSpotted(enemy, x, y, kDetectedOnly);
    else
        return;
    // NewPhaseSpotting takes its snapshot after this change, so only this mark gets the hex listed
    // there.
    AllocateSpotting();
    if (_changed.Holds(x, y))
        _changed[x][y] = 1;
}

bool Spotted::IsSpottedBy(int x, int y, int side)
{
    TraceScope trace(3, "Spotted::IsSpottedBy");
    if (side == -1)
        side = OtherSide(TopUnitSide(x, y));
    // A side other than 0 or 1, as for an empty hex asked with -1, gives false.
    if (side != 0 && side != 1)
        return false;
    // A recorded spotted state answers at once; otherwise a live search under the current scan
    // flag, which records nothing it finds.
    return Units::Spotted(side, x, y) == kSpotted || SeenBySpotterOf(x, y, side, MaxVisibility());
}

bool Spotted::InEnemySight(int x, int y, int side, int range)
{
    TraceScope trace(3, "Spotted::InEnemySight");
    const int enemy = OtherSide(side);
    if (enemy == -1)
        return false;
    return SeenBySpotterOf(x, y, enemy, std::min(range, MaxVisibility()));
}

void Spotted::SpotFrom(int x, int y, int side, int range)
{
    TraceScope trace(3, "Spotted::SpotFrom");
    const int enemy = OtherSide(side);
    if (enemy == -1)
        return;
    ScanScope scan(*this);
    // LineOfSight is called directly here, so the blocking hex is saved and restored around the
    // loop.
    const HexCoor blocking = _blocking;
    const bool spotter = HasSpotter(x, y, false);
    const int radius = std::min(range, MaxVisibility());
    int c0, c1, r0, r1;
    ClampBox(x, y, radius, c0, c1, r0, r1);
    for (int c = c0; c <= c1; ++c) {
        for (int r = NextOccupiedRow(c, r0, r1); r <= r1; r = NextOccupiedRow(c, r + 1, r1)) {
            const int d = HexDistance(x, y, c, r);
            // Hexes the side already identifies are skipped, so a detected hex can be raised but
            // never lowered; with a weak range of 3, distance 2 without a spotter detects, 4 with
            // one detects, 4 without one leaves the hex unseen.
            if (d > radius || TopUnitSide(c, r) != enemy || Units::Spotted(side, c, r) == kSpotted ||
                !LineOfSight(x, y, c, r, false))
                continue;
            // Near, a spotter identifies; near without one, or far with one, a
            // hex is only detected.
            if (d <= kWeakRange && spotter)
                SetSpotted(side, c, r, kSpotted);
            else if ((d <= kWeakRange || spotter) && Units::Spotted(side, c, r) == kNotSeen)
                SetSpotted(side, c, r, kDetectedOnly);
        }
    }
    _blocking = blocking;
}

int Spotted::NearestVisible(int x, int y, int side, int range)
{
    TraceScope trace(3, "Spotted::NearestVisible");
    const int radius = std::min(range, MaxVisibility());
    int c0, c1, r0, r1;
    ClampBox(x, y, radius, c0, c1, r0, r1);
    // 0 stands for no hex found.
    int nearest = 0;
    for (int c = c0; c <= c1; ++c) {
        for (int r = NextOccupiedRow(c, r0, r1); r <= r1; r = NextOccupiedRow(c, r + 1, r1)) {
            // The sight test is CanSee, which leaves the blocking hex cleared whether it succeeds
            // or fails.
            const int d = HexDistance(x, y, c, r);
            // Only a strictly nearer hex replaces the one found, so farther ones
            // need no line of sight.
            if (d > radius || (nearest != 0 && d >= nearest) || TopUnitSide(c, r) != side || !IsHexVisible(c, r) ||
                !Count::HasCombatUnit(c, r) || !CanSee(x, y, c, r))
                continue;
            nearest = d;
        }
    }
    return nearest;
}
