/*
 * Runs one game peer without a screen, so that tests can drive multiplayer sessions and compare
 * peers through text. An engine, the session state and a player list are shared by the message
 * reader, the network session and the sender that reports local actions. A test loads the demo,
 * attaches a link with Hosted or Called, feeds incoming text through Received, and acts with Move,
 * Forge, Fire, Remove and Next. Every outcome is reported as one line through the say callback,
 * and StateLine condenses the whole peer into a single comparable line.
 */
#include "PeerGame.h"

#include "foundation/Random.h"
#include "foundation/ReadError.h"
#include "foundation/Startup.h"
#include "model/Misc.h"
#include "model/Phase.h"
#include "multiplayer/CommandRights.h"
#include "multiplayer/NetworkSave.h"
#include "multiplayer/SessionMessage.h"

#include <QTimer>

#include <fstream>
#include <functional>
#include <iomanip>
#include <random>
#include <sstream>

namespace
{
// Gives 16 zero-padded hex digits, so StateLine can compare two peers' engines without printing
// them.
std::string Digest(const std::string& text)
{
    // FNV-1a: the same bytes give the same digest in every process.
    uint64_t hash = 1469598103934665603ull;
    for (const unsigned char c : text) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    std::ostringstream out;
    out << std::hex << std::setw(16) << std::setfill('0') << hash;
    return out.str();
}

std::string Written(const Control& e)
{
    std::ostringstream out;
    e.Write(out);
    return out.str();
}
} // namespace

// The reader gets the player list, and the network session asks the reader for keys.
PeerGame::PeerGame(std::function<void(const std::string&)> say)
    : HeadlessWindow(engine), reader(state, engine, *this), net(state, engine, *this, players),
      outgoing(net, state), sender(state, engine, outgoing), m_say(std::move(say))
{
    reader.SetPlayers(&players);
    net.SetKeyHolder(&reader);
}

PeerGame::~PeerGame() = default;

void PeerGame::AskForCopy(int wait_ms)
{
    // The request goes to the host player, and the timer then bounds how long the copy may take.
    net.PutData(session_text::CopyRequest(), state.host_player);
    WaitForCopy(wait_ms);
}

void PeerGame::WaitForCopy(int wait_ms)
{
    // The timer is made and connected only once, so repeated waits never add a second timeout
    // handler; start() restarts a wait that is already running.
    if (!m_copy_wait) {
        m_copy_wait = std::make_unique<QTimer>();
        m_copy_wait->setSingleShot(true);
        QObject::connect(m_copy_wait.get(), &QTimer::timeout, [this] { reader.CopyWaitOver(); });
    }
    m_copy_wait->start(wait_ms);
}

void PeerGame::EndCopyWait()
{
    // Does nothing before the first wait has made the timer.
    if (m_copy_wait)
        m_copy_wait->stop();
}

void PeerGame::NumberOwnBattle()
{
    std::random_device device;
    // Two 32-bit draws make one 64-bit number, and a zero draw is never kept.
    do
        state.battle = (uint64_t(device()) << 32) ^ device();
    while (state.battle == 0);
}

void PeerGame::SetHome(const std::string& game_dir)
{
    // _GameHomeDirectory keeps only a character pointer, so the text lives in a static string that
    // outlasts the call. It is reset to the new buffer right after each assignment.
    static std::string home;
    home = game_dir;
    _GameHomeDirectory = home.c_str();
}

bool PeerGame::LoadDemo(const std::string& game_dir)
{
    SetHome(game_dir);
    // A fixed seed makes every peer start from the same random sequence.
    SetRandomSeed(1863);
    std::ifstream file(game_dir + "/Scenarios/kessick.scn", std::ios::binary);
    TextString report;
    List<Units::Arrival> arrivals;
    List<int32_t> released;
    List<HexCoor> hexes;
    // The load succeeds only if the file opened and the engine accepted it. The read error is
    // cleared and a new battle number drawn either way.
    const bool ok = file && engine.New(file, report, arrivals, released, hexes);
    ClearReadError();
    NumberOwnBattle();
    return ok;
}

void PeerGame::Hosted(PeerLink& link)
{
    state.mode = kModeHost;
    state.local_side = 0;
    state.same_side_as_host = true;
    net.Attach(&link);
    net.StartPlayer();
}

void PeerGame::Called(PeerLink& link, bool same_side)
{
    state.mode = kModeCaller;
    state.same_side_as_host = same_side;
    // A caller on the host's side plays side 0, otherwise side 1. The join is sent only after the
    // player has been started.
    state.local_side = same_side ? 0 : 1;
    net.Attach(&link);
    net.StartPlayer();
    net.SendJoin();
}

void PeerGame::Closed()
{
    net.Attach(nullptr);
    state.mode = kModeOff;
}

void PeerGame::Received(uint32_t from, const std::string& text, bool relay)
{
    // The view ends at the first NUL, so anything after an embedded NUL is ignored, and an empty
    // message is dropped unlogged.
    const std::string_view message(text.c_str());
    if (message.empty())
        return;
    MessageOutcome outcome;
    {
        // The inner block ends the reading before spotting is remembered and the outcome is
        // logged. For a relayed message the reading also gets the full text.
        NetSession::Reading read(net, from, relay ? &text : nullptr);
        outcome = reader.ProcessMessage(MessageSource::Peer(from, !relay), message);
        read.Taken(outcome.Taken());
    }
    sender.RememberSpotting();
    // The logged line is, for example, "took M 3 ok". A stale outcome is reported before ok and
    // dropped are considered.
    m_say("took " + std::string(1, message[0]) + " " + std::to_string(from) +
          (outcome.stale ? " stale " + outcome.reason
           : outcome.ok  ? " ok"
                         : " dropped " + outcome.reason));
}

void PeerGame::Box(const std::string& text, const std::string& title)
{
    m_say("box " + title + ": " + text);
}

std::optional<std::string> PeerGame::AskKey(int kind)
{
    m_say("askkey " + std::to_string(kind));
    // Returns whatever answer the test set beforehand.
    return key_answer;
}

void PeerGame::StatusMessage(const std::string& text)
{
    m_say("status " + text);
}

bool PeerGame::SessionMessage(const ParsedMessage& message, uint32_t from, std::string_view)
{
    std::string why;
    return net.Receive(message, from, why);
}

bool PeerGame::Startup()
{
    net.ResetPlayerOrgs(0);
    net.ResetPlayerOrgs(1);
    return true;
}

bool PeerGame::AdvanceNext(bool tell)
{
    // Every player's done mark is cleared before the phase moves on.
    net.ClearDone();
    return HeadlessWindow::AdvanceNext(tell);
}

std::string PeerGame::StateLine()
{
    // The line runs: local side, side to move, phase, turn, engine digest, then each side's
    // players, the key digest or "nokey", and "mode" followed by the mode.
    std::string line = "state " + std::to_string(state.local_side) + " " + std::to_string(engine.SideToMove()) + " " +
                       std::to_string(engine.CurrentPhase()) + " " + std::to_string(engine.Turn()) + " " +
                       Digest(Written(engine));
    for (int side = 0; side < 2; ++side) {
        std::string list;
        for (const MultiPlayer& player : players.Side(side)) {
            if (!list.empty())
                list += ',';
            // Each player appears as id:name:organisations:done. For example, "2:host:3:d" is
            // player 2 with three organisations and done; a side with no players shows "none".
            list += std::to_string(player.id) + ":" + player.name + ":" +
                    std::to_string(player.organisations.Length()) + ":" + (player.Done() ? "d" : "-");
        }
        line += ' ';
        line += list.empty() ? std::string("none") : list;
    }
    line += ' ';
    line += reader.ModemKey().empty() ? std::string("nokey") : Digest(reader.ModemKey());
    line += " mode";
    line += std::to_string(state.mode);
    return line;
}

bool PeerGame::Move()
{
    return StepOut(false);
}

bool PeerGame::Forge()
{
    return StepOut(true);
}

// Hexes are scanned column by column. The first stack whose top unit belongs to the side to move,
// and which has an empty adjacent hex in direction order from Up, moves its first counter there.
// Only one move is made per call.
bool PeerGame::StepOut(bool forged)
{
    const int side = engine.SideToMove();
    for (int c = 0; c < engine.Width(); ++c)
        for (int r = 0; r < engine.Height(); ++r) {
            if (engine.TopUnitSide(c, r) != side)
                continue;
            // A forged step skips stacks whose head counter the local player commands, so it moves
            // a unit this peer has no right to move.
            if (forged && Commands(players, state.local_player, engine.Stack(c, r).Head()->data))
                continue;
            for (Direction d = Direction::Up; d.IsValid(); d.Next()) {
                HexCoor n;
                if (!engine.Adjacent(d, c, r, n) || !engine.Stack(n.column, n.row).IsEmpty())
                    continue;
                int selection[1] = {1};
                if (!engine.MoveTo(c, r, n.column, n.row, selection, 1))
                    continue;
                // as the rules' move does: the moved units spot from their new hex
                engine.UpdateSpotting(n.column, n.row);
                sender.ModemMove(HexCoor(c, r), n);
                m_say(std::string(forged ? "forged " : "moved ") + std::to_string(c) + " " + std::to_string(r) + " " + std::to_string(n.column) + " " +
                      std::to_string(n.row));
                return true;
            }
        }
    return false;
}

bool PeerGame::Fire()
{
    const int side = engine.SideToMove();
    HexCoor firing, target;
    for (int c = 0; c < engine.Width(); ++c)
        for (int r = 0; r < engine.Height(); ++r) {
            // The scan keeps the first hex topped by the side to move as the firer and the first
            // hex topped by the other side as the target.
            if (firing.IsNone() && engine.TopUnitSide(c, r) == side)
                firing = HexCoor(c, r);
            if (target.IsNone() && engine.TopUnitSide(c, r) == OtherSide(side))
                target = HexCoor(c, r);
        }
    if (firing.IsNone() || target.IsNone())
        return false;
    // The target's head counter loses one strength point directly, with no fire resolution.
    engine.Stack(target.column, target.row).Head()->data.strength -= 1;
    // as the rules' fire does: the firer spots from its hex
    engine.UpdateSpotting(firing.column, firing.row);
    sender.ModemFire(1, firing, Direction::Up, target);
    m_say("fired " + std::to_string(target.column) + " " + std::to_string(target.row));
    return true;
}

bool PeerGame::Remove()
{
    const int side = engine.SideToMove();
    for (int c = 0; c < engine.Width(); ++c)
        for (int r = 0; r < engine.Height(); ++r) {
            if (engine.TopUnitSide(c, r) != side || !engine.IsExitHex(c, r))
                continue;
            // Selections count from 1, so position is raised before each counter is checked.
            int position = 0;
            for (const Counter& counter : engine.Stack(c, r)) {
                ++position;
                if (!Commands(players, state.local_player, counter))
                    continue;
                const Item* unit = counter.item;
                // The unit and its path are read before the removal. The loop returns after a
                // success, so it never walks on over the changed stack.
                const std::string path = engine.Ob().ItemPath(unit).Text();
                int selection[1] = {position};
                // A non-empty returned list means the removal did not happen, so the next counter
                // is tried.
                if (engine.RemoveFromMap(c, r, selection, 1).Length() != 0)
                    continue;
                // as the Command menu's Remove From Map tells it
                const HexCoor hex(c, r);
                sender.ModemRemove(hex, {unit});
                sender.ModemHex(hex);
                sender.ModemObjective(hex);
                m_say("removed " + std::to_string(c) + " " + std::to_string(r) + " " + path);
                return true;
            }
        }
    return false;
}

void PeerGame::Next()
{
    // The phase message goes out before this peer advances.
    sender.ModemPhase();
    AdvanceNext(true);
}

bool PeerGame::Save(const std::string& path)
{
    std::ofstream out(path, std::ios::binary);
    // A save counts only if the writer succeeded and the stream reports no error afterwards.
    return ModemWrite(out, engine, state.local_side, reader.ModemKey()) && out.good();
}

bool PeerGame::Load(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    int side = 0;
    std::string why;
    if (!ModemRead(in, engine, reader.ModemKey(), side, why)) {
        m_say("load refused " + why);
        return false;
    }
    // A file saved for the other side swaps the player lists, so each list follows its side.
    if (side != state.local_side) {
        net.SwapPlayerLists();
        state.local_side = side;
    }
    // A loaded game gets a new battle number, and the organisations of both sides are reset.
    NumberOwnBattle();
    Startup();
    return true;
}
