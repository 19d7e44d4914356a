/*
 * Keeps a record of leaders lost from the map and, for one side at a time, finds each lost
 * commander a successor and reports who took over and where. ReplaceLeaders walks the recorded
 * losses and hands each unreplaced commander of the side to SeekSuccessor. SeekSuccessor tries
 * three things in turn: another leader counter of the same organisation, then for a brigade a new
 * replacement counter beside its nearest usable unit, then the best commander one level down,
 * whose own post is then filled the same way. Every successor's hex is appended to the caller's
 * list. A loss that found no successor stays recorded and is tried again on a later call.
 */
#include "rules/Replace.h"

#include "foundation/Logging.h"
#include "model/Misc.h"

namespace
{

// A successor leads the organisation from now on: mounted, and leading upward.
constexpr uint32_t kSuccessorFlags = kColumn | kLeadsHigher;

bool IsLeaderCounter(const Counter& counter)
{
    return counter.item && counter.item->Type() == kLeaderItem;
}

TextString SuccessionLine(const Counter& lost, const Counter& successor, HexCoor hex)
{
    return TextString(lost.Name()) + " with " + successor.Name() + AtHexText(hex.column, hex.row) + "\n";
}

} // namespace

Replace::Replace()
{
    TraceScope trace(1, "Replace::Replace");
}

Replace::~Replace()
{
    TraceScope trace(1, "Replace::~Replace");
}

void Replace::LeaderLost(const Counter& leader, int column, int row, int kind)
{
    TraceScope trace(2, "Replace::LeaderLost");
    // Entries start unreplaced; ReplaceLeaders sets the flag once a successor is found, so each
    // loss is replaced at most once while failed searches are retried on later calls.
    _fallen.Add(Fallen(leader, HexCoor(column, row), kind, false));
}

TextString Replace::ReplaceLeaders(TextString& report, List<HexCoor>& hexes, int side)
{
    TraceScope trace(1, "Replace::ReplaceLeaders");
    side = SideOrToMove(side);
    TextString lines;
    for (Fallen& fallen : _fallen) {
        const Counter& lost = fallen.counter;
        // Only unreplaced commanders of the resolved side are handled; losses of the other side
        // wait for a call made for that side.
        if (fallen.replaced || !lost.item || lost.item->Side() != side || !lost.IsCommander())
            continue;
        const TextString text = SeekSuccessor(lost, fallen.hex, hexes);
        if (text.Length() == 0)
            continue;
        fallen.replaced = true;
        lines += text;
    }
    // The header is written only when some line was produced, so report comes back empty when
    // nothing was replaced.
    report = lines.Length() ? TextString("***** Leaders that have been replaced *****\n") + lines : TextString();
    return report;
}

Counter* Replace::OtherLeaderOf(const Item* organization, const Item* item, int side, HexCoor& hex)
{
    for (int c = 0; c < Width(); ++c) {
        for (int r = 0; r < Height(); ++r) {
            for (Counter& counter : Stack(c, r)) {
                if (IsLeaderCounter(counter) && counter.item->Side() == side &&
                    counter.item->Parent() == organization && counter.item != item) {
                    hex = HexCoor(c, r);
                    return &counter;
                }
            }
        }
    }
    return nullptr;
}

TextString Replace::TakeOver(const Counter& lost, Counter& successor, HexCoor hex, List<HexCoor>& hexes)
{
    // The flags go on the counter found on the map itself, so no counter is moved; the hex is then
    // recorded for the caller.
    successor.SetFlags(kSuccessorFlags);
    hexes.Add(hex);
    return SuccessionLine(lost, successor, hex);
}

TextString Replace::NewReplacementLeader(const Counter& lost, const Item* organization, HexCoor at,
                                         List<HexCoor>& hexes)
{
    const int side = organization->Side();
    const int limit = Width() + Height();
    HexCoor best;
    // Only hexes strictly nearer than the best so far are taken, so a tie goes to the first hex in
    // column-then-row order, and a start at Width plus Height leaves best none when no hex
    // qualifies. A hex qualifies when its top unit is of the brigade's side and it holds a brigade
    // counter that is neither spiked nor uncrewed.
    int bestDistance = limit;
    for (int c = 0; c < Width(); ++c) {
        for (int r = 0; r < Height(); ++r) {
            const int distance = HexDistance(at.column, at.row, c, r);
            if (distance >= bestDistance || TopUnitSide(c, r) != side)
                continue;
            for (const Counter& counter : Stack(c, r)) {
                if (counter.item && counter.item->Parent() == organization &&
                    !counter.HasFlags(kSpiked | kUncrewed)) {
                    best = HexCoor(c, r);
                    bestDistance = distance;
                    break;
                }
            }
        }
    }
    if (best.IsNone())
        return TextString();
    List<Counter>& stack = Stack(best.column, best.row);
    Counter leader(lost.item);
    // The new counter carries the lost leader's item, is marked as a replacement and keeps only
    // the column bit of the lost leader's flags; it takes its facing from the counter at position
    // 0 of the stack and uses that for position too.
    leader.flags = kReplacement | (lost.flags & kColumn);
    leader.facing = stack.GetAt(0)->data.facing;
    leader.position = leader.facing;
    // Prepending puts the leader at the head, which the report line then reads back.
    stack.Prepend(leader);
    hexes.Add(best);
    return SuccessionLine(lost, stack.Head()->data, best);
}

TextString Replace::SeekSuccessor(const Counter& lost, HexCoor at, List<HexCoor>& hexes)
{
    TraceScope trace(2, "Replace::SeekSuccessor");
    const Item* organization = lost.CommandOrganization();
    // With no command organisation, or one that is not an organisation, nothing is returned and
    // the loss stays unreplaced.
    if (!organization || !organization->IsOrganization())
        return TextString();
    const int side = lost.item->Side();
    HexCoor hex;
    if (Counter* other = OtherLeaderOf(organization, lost.item, side, hex))
        return TakeOver(lost, *other, hex, hexes);
    if (organization->Type() == kBrigade)
        return NewReplacementLeader(lost, organization, at, hexes);

    // The best commander of an organisation directly below: highest rating,
    // then nearest to the loss, then the first found.
    const Counter* winner = nullptr;
    HexCoor winnerHex;
    int winnerDistance = 0;
    for (int c = 0; c < Width(); ++c) {
        for (int r = 0; r < Height(); ++r) {
            for (const Counter& counter : Stack(c, r)) {
                // A candidate is a leader counter that is not a replacement, whose item is a first
                // child and whose parent sits directly under the lost leader's organisation.
                if (!IsLeaderCounter(counter) || !counter.item->IsFirstChild() ||
                    counter.HasFlags(kReplacement) || !counter.item->Parent() ||
                    counter.item->Parent()->Parent() != organization)
                    continue;
                const int distance = HexDistance(at.column, at.row, c, r);
                if (winner) {
                    const int32_t rating = counter.item->Strength(), best = winner->item->Strength();
                    // Higher Strength wins; equal Strength goes only to a strictly nearer counter,
                    // so a full tie keeps the one met first. E.g. rating 3 at distance 4, then
                    // rating 3 at distance 2: the second wins; a later 3 at distance 2 does not.
                    if (rating < best || (rating == best && distance >= winnerDistance))
                        continue;
                }
                winner = &counter;
                winnerHex = HexCoor(c, r);
                winnerDistance = distance;
            }
        }
    }
    // If the best candidate is the lost leader's own item, no promotion is made.
    if (!winner || winner->item == lost.item)
        return TextString();
    const Counter promoted = *winner;
    TextString text = SuccessionLine(lost, promoted, winnerHex);
    // The promoted leader's old post is filled by the same search, and its text follows the
    // promotion line; it is appended even when empty, so the promotion stands either way.
    text += SeekSuccessor(promoted, winnerHex, hexes);
    // The search below may have put a new counter into a stack, even a
    // replacement of the winner's own item into his hex; find him again.
    for (Counter& counter : Stack(winnerHex.column, winnerHex.row)) {
        if (counter.item == promoted.item && !counter.HasFlags(kReplacement)) {
            // Clearing out-of-command before setting the successor flags leaves the promoted
            // leader in command.
            counter.ClearFlags(kOutOfCommand);
            counter.SetFlags(kSuccessorFlags);
            break;
        }
    }
    // The winner's hex is appended after any hexes the recursive call added.
    hexes.Add(winnerHex);
    return text;
}
