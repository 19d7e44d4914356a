#include "multiplayer/MessageReader.h"

#include "ai/Control.h"
#include "foundation/Logging.h"
#include "foundation/ReadError.h"
#include "model/Misc.h"
#include "multiplayer/Players.h"
#include "multiplayer/Bids.h"
#include "multiplayer/ChatLine.h"
#include "multiplayer/CommandRights.h"
#include "multiplayer/ReceiptRights.h"
#include "multiplayer/TurnTimer.h"

#include <algorithm>
#include <charconv>
#include <sstream>
#include <utility>

namespace
{
// One of the six directions or None.
bool IsPlaceValue(int32_t value)
{
    return value > 0 && value <= static_cast<int32_t>(Direction::None) && (value & (value - 1)) == 0;
}

// A payload read field by field.
class Fields
{
  public:
    explicit Fields(std::string_view payload) : m_in(std::string(payload)) {}

    bool Int(int32_t& value) { return static_cast<bool>(m_in >> value); }
    bool Hex(HexCoor& hex)
    {
        int32_t c = 0, r = 0;
        if (!(m_in >> c >> r))
            return false;
        hex = HexCoor(c, r);
        return true;
    }
    // One of the six directions or None.
    bool Place(Direction& d)
    {
        int32_t value = 0;
        if (!(m_in >> value) || !IsPlaceValue(value))
            return false;
        d = Direction(static_cast<uint32_t>(value));
        return true;
    }
    bool Word(std::string& word) { return static_cast<bool>(m_in >> word); }
    std::istream& Stream() { return m_in; }

  private:
    std::istringstream m_in;
};

bool Fail(std::string& why, const char* reason)
{
    why = reason;
    return false;
}

// The receipt check of one peer's message: whether its sender may send its kind
// now, and the ranges of an assignment that need the lists and the battle.
class ReceiptCheck
{
  public:
    ReceiptCheck(const ModeState& state, const PlayerLists& players, const Control& engine, uint32_t sender)
        : m_state(state), m_players(players), m_engine(engine), m_sender(sender)
    {
    }

    std::string Role(char kind, const ParsedMessage& message) const
    {
        std::string refusal = SessionRole(kind, message);
        return refusal.empty() ? BattleRole(kind) : refusal;
    }

    // t: the player is of the side named, which has that many organisations, and
    // each path names one of them.
    std::string Assignment(const ParsedMessage& message) const
    {
        if (m_players.Find(message.id).side != message.side)
            return "no such player on the side";
        List<Item*> organisations;
        m_engine.Ob().CollectOrganizations(organisations);
        int of_side = 0;
        for (const Item* item : organisations)
            of_side += item->Side() == message.side;
        if (message.number > of_side)
            return "more organisations than the side has";
        for (const std::string& path : message.paths) {
            const Item* item = m_engine.Ob().FindItem(path.c_str());
            ClearReadError();
            if (!item || !item->IsOrganization() || item->Side() != message.side)
                return "path names no organisation of the side";
        }
        return {};
    }

  private:
    bool FromHost() const { return ::FromHost(m_state, m_sender); }
    bool OfMover() const { return m_players.Find(m_sender).side == m_engine.SideToMove(); }
    // The side's Commander ends its phases (its other players report done, j) and
    // counts them down while its players play it; the host does while its computer
    // plays it or nobody does.
    bool EndsPhases() const
    {
        const int mover = m_engine.SideToMove();
        if (HandOf(m_state, mover) != SideHand::kPlayers)
            return FromHost();
        return m_players.IsSideCommander(mover, m_sender);
    }

    // The session's own kinds: the host's, the callers', each player's.
    std::string SessionRole(char kind, const ParsedMessage& message) const
    {
        switch (kind) {
        case 'd':
        case 'q':
        case 'u':
        case 'y':
        case 'A':
        case 'K':
        case 'E':
            return FromHost() ? "" : "only the host sends it";
        case 'R':
            if (FromHost())
                return "only a caller sends it";
            return m_players.Find(m_sender).Found() ? "" : "not a player of the game";
        case 'S':
            return FromHost() ? "only a caller sends it" : "";
        case 'e':
            if (FromHost())
                return "only a caller sends it";
            return message.id == m_sender ? "" : "names another player";
        case 'j':
            return message.id == m_sender ? "" : "names another player";
        case 'P':
            // The plan of the computer that plays the side to move, from the machine
            // that runs its phases.
            return EndsPhases()
                       ? ""
                       : "neither the Commander of the side to move nor the host for a side it plays";
        case 't':
            return FromHost() || m_players.IsSideCommander(message.side, m_sender)
                       ? ""
                       : "neither the host nor the Commander of the side";
        default:
            return {};
        }
    }

    // The kinds of the battle and of its phases.
    std::string BattleRole(char kind) const
    {
        switch (kind) {
        case 's':
            return FromHost() || OfMover() ? "" : "neither the host nor a player of the side to move";
        case 'z':
        case 'p':
            return EndsPhases() ? ""
                                : "neither the Commander of the side to move nor the host for a side with no "
                                  "player";
        default:
            // The hexes and the fallen leaders the host sends with a battle it has
            // just read come whichever side is to move; the host may send the whole
            // battle anyway. While the host's computer plays the side to move, its
            // acts are the host's alone: a player who joined the side plays it
            // once the host has said so (E).
            if (!IsBattleKind(kind))
                return {};
            if (ComputerPlays(m_state, m_engine.SideToMove()))
                return FromHost() ? "" : "the host's computer plays the side to move";
            if (!OfMover() && !(FromHost() && (kind == 'h' || kind == 'l')))
                return "not a player of the side to move";
            return {};
        }
    }

    const ModeState& m_state;
    const PlayerLists& m_players;
    const Control& m_engine;
    uint32_t m_sender;
};
// A battle's number: decimal digits alone, not 0.
bool ReadBattleNumber(const std::string& text, uint64_t& number)
{
    const char* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, number);
    return error == std::errc() && at == end && number != 0;
}
} // namespace

// A network message that was refused is dropped with one line in the engine log,
// naming the kind, the sender and the reason (never a payload: a key may be in
// it). A peer that keeps sending bad messages gets a few lines, then one a second
// that tells how many were left out, so that no flood fills the disk.
void MessageReader::Dropped(MessageSource source, char kind, const std::string& reason)
{
    if (source.file)
        return;
    uint64_t left_out = 0;
    if (!m_drop_log.Allow(std::to_string(source.peer), left_out))
        return;
    logit(LOG_ENGINE, false, LOG_WARNING, 900, __FILE__, __LINE__, "MessageReader::ProcessMessage",
          "message %s from player %u dropped: %s%s", EscapeControlBytes(std::string(1, kind), false).c_str(),
          source.peer, EscapeControlBytes(reason, false).c_str(), Throttle::LeftOutNote(left_out).c_str());
}

bool MessageReader::IsSessionKind(char kind)
{
    switch (kind) {
    case 'A':
    case 'c':
    case 'd':
    case 'e':
    case 'E':
    case 'F':
    case 'j':
    case 'k':
    case 'K':
    case 'P':
    case 'q':
    case 'R':
    case 'S':
    case 't':
    case 'u':
    case 'y':
    case 'z':
        return true;
    default:
        return false;
    }
}

// A chat line, shown under the sender's name from the player lists; a line for
// the sender's own side only where the sender plays on the local side.
bool MessageReader::ReadChat(std::string_view payload, uint32_t sender, std::string& why)
{
    if (!IsNetworkPlay(m_state))
        return true;
    const std::optional<ChatMessage> message = ParseChat(payload, why);
    if (!message)
        return false;
    // Sent again to the next host, which this machine may have had from the last:
    // shown once, and not relayed again.
    if (m_chat_repeats.Repeated(sender, message->number)) {
        why = "a chat line shown before, sent again after a host change";
        return false;
    }
    const MultiPlayer* player = m_players ? m_players->Player(sender) : nullptr;
    const bool own_side = m_players && m_players->Find(sender).side == m_state.local_side;
    if (!ShowsChat(*message, own_side))
        return true;
    m_window.ShowChat(ShownChatLine(player ? player->name : UnknownChatSender(sender), message->is_private,
                                    message->line));
    return true;
}

// A refused battle message or phase end means that its sender's battle, or this
// machine's, is no longer the host's: the sender applied its act at once, and a
// phase end refused here was ended on a machine that stands elsewhere. The host's
// whole battle puts it back in step: the host sends it to the sender (the session
// decides whether it may). A caller asks the host for it only when it cannot
// follow a phase end whose sender had the right to send it: one its sender had no
// right to was never the battle's, and this machine is not behind for it.
//
// A player's resync the host refused (another battle or phase than the host's,
// the wrong side, one copy too many) left its sender apart with the battle it
// sent: the host's copy tells it that the host's battle stands. When the host may
// send no copy now, it owes one: its sender asks for it (R) once the host's
// limit allows, and its acts are passed over until the copy has come.
void MessageReader::BringBack(MessageSource source, char kind, bool sender_may)
{
    if (source.file)
        return;
    if (m_state.mode == kModeHost && kind == 's')
        m_window.AnswerRefusedResync(source.peer);
    else if (m_state.mode == kModeHost && (IsBattleKind(kind) || kind == 'p'))
        m_window.ResendBattle(source.peer);
    else if (m_state.mode == kModeCaller && kind == 'p' && sender_may)
        AskForCopy();
}

// One request at a time: while one is out, the host's copy is on its way or the
// host turned the request away (its five copies in ten seconds were spent), and
// asking again would only fetch a second copy.
void MessageReader::AskForCopy()
{
    if (m_copy_asks > 0 || m_state.host_player == 0)
        return;
    m_resync_wait = false;
    m_copy_asks = 1;
    m_window.AskForCopy(kCopyWaitMs);
}

// A caller's resync is answered with the host's copy, to all when the host took
// it, else to the caller alone; a host whose limit of copies was spent owes it.
// No copy in the host's ten seconds: the caller asks for it, as for a phase end
// it could not follow.
void MessageReader::ResyncSent()
{
    if (m_state.mode != kModeCaller || m_state.host_player == 0 || m_copy_asks > 0)
        return;
    m_resync_wait = true;
    m_window.WaitForCopy(kCopyWaitMs);
}

// No copy came in the host's ten seconds: the host turned the request away (or
// could not answer it); its limit now allows another. After a few unanswered
// requests the host is taken to have no battle to give, and this machine waits
// for the next phase end it cannot follow, or a resync, to ask again.
void MessageReader::CopyWaitOver()
{
    if (std::exchange(m_resync_wait, false) && m_copy_asks == 0) {
        if (m_state.mode == kModeCaller)
            AskForCopy();
        return;
    }
    if (m_copy_asks == 0)
        return;
    if (m_state.mode != kModeCaller || m_state.host_player == 0 || m_copy_asks >= kCopyAsks) {
        if (m_state.mode == kModeCaller)
            logit(LOG_ENGINE, false, LOG_WARNING, 900, __FILE__, __LINE__, "MessageReader::CopyWaitOver",
                  "the host sent no copy of its battle after %d requests", m_copy_asks);
        m_copy_asks = 0;
        return;
    }
    ++m_copy_asks;
    m_window.AskForCopy(kCopyWaitMs);
}

void MessageReader::EndCopyRequest()
{
    m_copy_asks = 0;
    m_resync_wait = false;
    m_window.EndCopyWait();
}

// The command rights of a peer's message on its parsed fields; files and games
// without players are not checked.
bool MessageReader::RightsAllow(std::string& why,
                                const std::function<std::string(const ReceiptRights&, uint32_t)>& check) const
{
    if (m_source.file || m_players == nullptr)
        return true;
    why = check(ReceiptRights(m_state, *m_players, m_engine), m_source.peer);
    return why.empty();
}

bool MessageReader::OnGrids(HexCoor hex) const
{
    return m_engine.OnMap(hex.column, hex.row) && m_engine.OnGrids(hex.column, hex.row);
}

void MessageReader::Follow(HexCoor hex)
{
    if (ShouldScrollTo(m_state, m_engine, hex))
        m_window.CenterHex(hex);
}

MessageOutcome MessageReader::ProcessMessage(MessageSource source, std::string_view text)
{
    m_copy_answers_player = kNoPlayer;
    const MessageOutcome outcome = ReadMessage(source, text);
    // What this caller sends from now on acts on the battle the host sent: the host
    // passes over its acts until it hears so.
    if (!text.empty() && text[0] == 's' && !source.file && m_state.mode == kModeCaller &&
        FromHost(m_state, source.peer))
        m_window.CopyRead(std::exchange(m_copy_answers_player, kNoPlayer));
    return outcome;
}

bool MessageReader::SentBeforeCopy(MessageSource source, char kind) const
{
    return !source.file && m_state.mode == kModeHost && (IsBattleKind(kind) || kind == 'p' || kind == 's') &&
           m_window.CopyUnread(source.peer);
}

MessageOutcome MessageReader::ReadMessage(MessageSource source, std::string_view text)
{
    MessageOutcome outcome;
    if (text.empty())
        return outcome;
    const char kind = text[0];
    ParsedMessage parsed;
    m_source = source;
    // Whatever becomes of it, a copy from the host tells that it does not wait for
    // a key; the first one is a battle no player held any part of here.
    const bool host_copy = kind == 's' && !source.file && FromHost(m_state, source.peer);
    const bool first_copy = host_copy && !std::exchange(m_state.copy_from_host, true);
    if (RestOfRefusedRemoval(source, kind, text.substr(1), outcome))
        return outcome;
    if (!Admits(source, kind, text, parsed, outcome))
        return outcome;
    std::string why;
    outcome.ok = Dispatch(source, kind, text.substr(1), parsed, first_copy, why);
    if (!outcome.ok) {
        outcome.reason = why.empty() ? "unreadable payload" : why;
        Dropped(source, kind, outcome.reason);
        if (kind == 'X')
            RemovalRefused(source, HexCoor(parsed.column, parsed.row));
        // The sender's battle took its own act at once, or one of the two battles
        // has parted from the host's: the host's copy puts it back in step.
        BringBack(source, kind, true);
    } else if (kind == 's') {
        // A whole battle puts this machine in step: no copy is awaited any more.
        m_copy_asks = 0;
        m_resync_wait = false;
        // The host took a player's resync as its battle: every machine gets it from
        // the host, in the host's order, and nobody keeps an act that crossed it.
        if (m_state.mode == kModeHost && IsPlayersCopy(source))
            m_window.AnswerPlayersBattle(source.peer);
    } else if (kind == 'x' || kind == 'f' || kind == 'D' || kind == 'a') {
        // A watcher sees a move, a shot, a mine or a melee played out before the next.
        outcome.delay_ms = Delay(-1) / 2;
    }
    return outcome;
}

// Everything that refuses a message before its reader runs. A file's session
// kinds are skipped, not refused: a turn log or a recording may hold them, and
// they mean nothing without the session.
bool MessageReader::Admits(MessageSource source, char kind, std::string_view text, ParsedMessage& parsed,
                           MessageOutcome& outcome)
{
    if (text.size() > kMaxMessageBytes) {
        outcome.ok = false;
        outcome.reason = "message too long";
        Dropped(source, kind, outcome.reason);
        return false;
    }
    if (source.file && IsSessionKind(kind)) {
        logit(LOG_ENGINE, false, LOG_WARNING, 900, __FILE__, __LINE__, "MessageReader::ProcessMessage",
              "message %c skipped: only a network player sends it", kind);
        return false;
    }
    std::string why;
    if (!ParseMessage(kind, text.substr(1), parsed, why)) {
        outcome.ok = false;
        outcome.reason = why;
        Dropped(source, kind, outcome.reason);
        if (kind == 'X')
            RemovalRefused(source, HexCoor());
        return false;
    }
    if (source.file)
        return true;
    // A message the host's game took for itself alone would be played here and
    // relayed to nobody: only chat and the word on the host's copies come so. It
    // is refused as the session refuses one a caller sends another caller alone.
    if (source.alone && m_state.mode == kModeHost && !GoesToHostAlone(kind)) {
        outcome.ok = false;
        outcome.reason = "for the host alone: only chat, S and R go to the host alone";
        Dropped(source, kind, outcome.reason);
        return false;
    }
    // The sender is the transport's id for the connection, never a payload's.
    outcome.reason = CheckReceipt(kind, source.peer, parsed);
    if (outcome.reason.empty() && SentBeforeCopy(source, kind)) {
        outcome.stale = true;
        outcome.reason = "sent before its sender read the host's copy of the battle";
        logit(LOG_ENGINE, false, LOG_INFO, 900, __FILE__, __LINE__, "MessageReader::ProcessMessage",
              "message %c from player %u passed over: %s", kind, source.peer, outcome.reason.c_str());
        return false;
    }
    if (outcome.reason.empty())
        return true;
    outcome.ok = false;
    Dropped(source, kind, outcome.reason);
    if (kind == 'X')
        RemovalRefused(source, HexCoor(parsed.column, parsed.row));
    BringBack(source, kind, false);
    return false;
}

// A removal travels as X, then g for its hex and b for its objective, all made
// on the sender's machine, where the units have left. Refused, its X records
// nothing, and its g would take the units off the map all the same: the two are
// passed over whether or not the host's copy (which passes over whatever its
// sender made before it read it) could go. Any other message of the sender ends
// the removal's.
void MessageReader::RemovalRefused(MessageSource source, HexCoor hex)
{
    if (source.file)
        return;
    m_refused_removal = {source.peer, hex, 'g'};
}

bool MessageReader::RestOfRefusedRemoval(MessageSource source, char kind, std::string_view payload,
                                         MessageOutcome& outcome)
{
    RefusedRemoval& removal = m_refused_removal;
    if (source.file || removal.next == 0 || source.peer != removal.peer)
        return false;
    const char expected = std::exchange(removal.next, 0);
    Fields in(payload);
    HexCoor hex;
    if (kind != expected || !in.Hex(hex) || (!removal.hex.IsNone() && !(hex == removal.hex)))
        return false;
    removal.hex = hex;
    removal.next = kind == 'g' ? 'b' : 0;
    outcome.stale = true;
    outcome.reason = "the rest of a removal that was refused";
    logit(LOG_ENGINE, false, LOG_INFO, 900, __FILE__, __LINE__, "MessageReader::ProcessMessage",
          "message %c from player %u passed over: %s", kind, source.peer, outcome.reason.c_str());
    return true;
}

bool MessageReader::ReadAct(char kind, std::string_view payload, bool& ok, std::string& why)
{
    switch (kind) {
    case 'g':
        ok = ReadHexMessage(payload, false, false, why);
        return true;
    case 'h':
        ok = ReadHexMessage(payload, true, false, why);
        return true;
    case 'o':
        ok = ReadHexMessage(payload, false, true, why);
        return true;
    case 'x':
        ok = ReadMove(payload, why);
        return true;
    case 'f':
        ok = ReadFire(payload, why);
        return true;
    case 'D':
        ok = ReadMine(payload, why);
        return true;
    case 'a':
        ok = ReadMelee(payload, why);
        return true;
    default:
        return false;
    }
}

bool MessageReader::Dispatch(MessageSource source, char kind, std::string_view payload,
                             const ParsedMessage& parsed, bool first_copy, std::string& why)
{
    bool ok = true;
    if (ReadAct(kind, payload, ok, why))
        return ok;
    switch (kind) {
    case 'b':
        return ReadObjective(payload, why);
    case 'X':
        return ReadRemoval(parsed, why);
    case 'C':
        return ReadWeather(payload, why);
    case 'i':
        return ReadArrival(payload, why);
    case 'r':
        return ReadReinforcement(payload, why);
    case 'w':
        return ReadRelease(payload, why);
    case 'l':
        return ReadFallen(payload, why);
    case 'v':
        return ReadAmmo(payload, why);
    case 's':
        return ReadBattle(source, payload, first_copy, why) &&
               (m_window.Startup() || Fail(why, "the battle could not start"));
    case 'B':
    case 'm':
        return ReadText(kind, payload, why);
    case 'n':
        return ReadCommandReport(payload, why);
    case 'p':
        return ReadPhaseEnd(source, parsed, why);
    default:
        // Kinds no reader knows are skipped.
        return !IsSessionKind(kind) || ReadSessionKind(parsed, source.peer, payload, why);
    }
}

// A peer's phase end names its phase (the receipt check refused one that does
// not) and ends it only where this machine stands in it: one naming another phase
// was ended on a machine that has parted ways with this one (or by a player who
// acted on a phase that has ended), and ending whichever phase stands here would
// part them further. Every p of a file ends the phase that stands: a turn log is
// replayed over the battle its file holds, which stands where the turn ended.
bool MessageReader::ReadPhaseEnd(MessageSource source, const ParsedMessage& message, std::string& why)
{
    if (!source.file && (message.turn != m_engine.Turn() || message.side != m_engine.SideToMove() ||
                         message.phase != m_engine.CurrentPhase()))
        return Fail(why, "names another phase than the one standing here");
    if (m_window.ShowsMapText())
        m_window.WaitForMapText();
    // "p1": the sender's turn timer ended the phase, for a player who is not there.
    const bool before = std::exchange(m_state.timer_ends_phase, message.by_timer);
    m_window.AdvanceNext(false);
    m_state.timer_ends_phase = before;
    return true;
}

bool MessageReader::ReadHexMessage(std::string_view payload, bool take_spotted, bool unit_command, std::string& why)
{
    Fields in(payload);
    HexCoor hex;
    if (!in.Hex(hex))
        return Fail(why, "no hex");
    if (!OnGrids(hex))
        return Fail(why, "hex off the map");
    Units::HexText state;
    const char* refusal = nullptr;
    if (!m_engine.ParseHex(in.Stream(), hex, state, &refusal))
        return Fail(why, refusal);
    if (unit_command && !RightsAllow(why, [&](const ReceiptRights& rights, uint32_t sender) {
            return rights.CheckHex(sender, hex, state);
        }))
        return false;
    if (take_spotted && !RightsAllow(why, [&](const ReceiptRights& rights, uint32_t sender) {
            return rights.CheckWholeHex(sender, hex, state);
        }))
        return false;
    m_engine.ApplyHex(state, hex, take_spotted);
    if (unit_command) {
        m_engine.UpdateSpotting(hex.column, hex.row);
        if (ShouldScrollTo(m_state, m_engine, hex))
            m_window.CenterHex(hex);
        else if (IsVisibleToWatcher(m_engine, hex))
            m_window.RedrawHex(hex);
    } else if (take_spotted || IsVisibleToWatcher(m_engine, hex)) {
        m_window.DisplayHex(hex);
    }
    m_window.SetChanged();
    return true;
}

bool MessageReader::ReadMove(std::string_view payload, std::string& why)
{
    Fields in(payload);
    HexCoor from, to;
    Units::HexText from_state, to_state;
    const char* refusal = nullptr;
    if (!in.Hex(from))
        return Fail(why, "no from hex");
    if (!OnGrids(from))
        return Fail(why, "from hex off the map");
    if (!m_engine.ParseHex(in.Stream(), from, from_state, &refusal))
        return Fail(why, refusal);
    if (!in.Hex(to))
        return Fail(why, "no to hex");
    if (!OnGrids(to))
        return Fail(why, "to hex off the map");
    if (!m_engine.ParseHex(in.Stream(), to, to_state, &refusal))
        return Fail(why, refusal);
    if (!RightsAllow(why, [&](const ReceiptRights& rights, uint32_t sender) {
            return rights.CheckMove(sender, from, from_state, to, to_state);
        }))
        return false;

    m_engine.ApplyHex(from_state, from, false);
    m_engine.ApplyHex(to_state, to, false);
    m_engine.UpdateSpotting(to.column, to.row);
    if (ShouldScrollTo(m_state, m_engine, to)) {
        if (IsVisibleToWatcher(m_engine, from))
            m_window.RedrawHex(from);
        m_window.CenterHex(to);
    } else if (ShouldScrollTo(m_state, m_engine, from)) {
        m_window.CenterHex(from);
    } else {
        if (IsVisibleToWatcher(m_engine, from))
            m_window.RedrawHex(from);
        if (IsVisibleToWatcher(m_engine, to))
            m_window.RedrawHex(to);
    }
    if (m_engine.ObjectiveAt(to.column, to.row).Value(m_engine.Turn()) > 0 && m_window.ObjectivesShown())
        m_window.RedrawHex(to);
    m_window.SetChanged();
    return true;
}

bool MessageReader::ReadFire(std::string_view payload, std::string& why)
{
    Fields in(payload);
    std::string path;
    Direction facing, firer_place, target_place;
    HexCoor firing, target;
    if (!in.Word(path))
        return Fail(why, "no item path");
    if (!in.Place(facing))
        return Fail(why, "the firer's facing is no direction");
    if (!in.Place(firer_place))
        return Fail(why, "the firer's place is no place");
    if (!in.Hex(firing))
        return Fail(why, "no firing hex");
    // Earlier versions wrote the target's index among the hex's units for the
    // computer's and reaction fire: a number that is no place is read as None, so
    // that their recordings and turn logs replay to their end.
    int32_t target_value = 0;
    if (!in.Int(target_value))
        return Fail(why, "no target place");
    target_place = IsPlaceValue(target_value) ? Direction(static_cast<uint32_t>(target_value))
                                              : Direction(Direction::None);
    if (!in.Hex(target))
        return Fail(why, "no target hex");
    if (!OnGrids(firing) || !OnGrids(target))
        return Fail(why, "hex off the map");
    const Item* item = m_engine.Ob().FindItem(path.c_str());
    ClearReadError();
    if (!item || item->IsOrganization())
        return Fail(why, "the path names no unit");
    if (!RightsAllow(why, [&](const ReceiptRights& rights, uint32_t sender) {
            return rights.CheckFire(sender, item, firing);
        }))
        return false;

    m_engine.UpdateSpotting(firing.column, firing.row);
    m_engine.fireFromPlace = firer_place;
    m_engine.fireFromHex = firing;
    m_engine.fireAtPlace = target_place;
    m_engine.fireAtHex = target;
    m_window.RedrawFireLine();
    Follow(target);
    m_window.FireEffects(item, facing, firing, target);
    m_engine.fireFromHex = HexCoor();
    m_engine.fireAtHex = HexCoor();
    m_window.RedrawBetween(firing, target);
    m_window.SetChanged();
    return true;
}

bool MessageReader::ReadMine(std::string_view payload, std::string& why)
{
    Fields in(payload);
    HexCoor hex;
    if (!in.Hex(hex))
        return Fail(why, "no hex");
    if (!OnGrids(hex))
        return Fail(why, "hex off the map");
    m_window.RedrawFireLine();
    Follow(hex);
    m_window.MineEffects(hex);
    m_engine.fireFromHex = HexCoor();
    m_engine.fireAtHex = HexCoor();
    m_window.RedrawBetween(HexCoor(), hex);
    // The sender cleared the spent mine; hex texts carry no hex flags.
    m_engine.ClearHexFlags(hex.column, hex.row, kHexMine);
    m_window.SetChanged();
    return true;
}

bool MessageReader::ReadMelee(std::string_view payload, std::string& why)
{
    Fields in(payload);
    HexCoor hex;
    if (!in.Hex(hex))
        return Fail(why, "no hex");
    if (!OnGrids(hex))
        return Fail(why, "hex off the map");
    if (!RightsAllow(why, [&](const ReceiptRights& rights, uint32_t sender) { return rights.CheckMelee(sender, hex); }))
        return false;
    Follow(hex);
    m_window.MeleeEffects(hex);
    m_engine.SetSpotted(OtherSide(m_engine.SideToMove()), hex.column, hex.row, kSpotted);
    m_window.SetChanged();
    return true;
}

bool MessageReader::ReadObjective(std::string_view payload, std::string& why)
{
    Fields in(payload);
    HexCoor hex;
    int32_t value = 0;
    if (!in.Hex(hex) || !in.Int(value))
        return Fail(why, "cut payload");
    if (!OnGrids(hex))
        return Fail(why, "hex off the map");
    Objective& objective = m_engine.ObjectiveAt(hex.column, hex.row);
    objective.fixed[0] = value;
    objective.fixed[1] = value;
    if (objective.holder >= 0 && !m_engine.IsFOW(objective.holder))
        m_window.RefreshHexPanel(hex);
    m_window.SetChanged();
    return true;
}

// Units left the map: the engine removes them here as it did on the sender's
// machine, so that this battle records the same removal (the removed units with
// their state, the exit objective's points) and a copy of it keeps the record.
// Every unit named must stand in the hex; the engine's own checks (the Movement
// Phase, an exit hex, units that may leave) refuse the whole removal or none of it.
bool MessageReader::ReadRemoval(const ParsedMessage& message, std::string& why)
{
    static_assert(kMaxRemovedUnits <= Units::kMaxSelection, "the engine takes every unit a removal may name");
    const HexCoor hex(message.column, message.row);
    if (!OnGrids(hex))
        return Fail(why, "hex off the map");
    const List<Counter>& stack = m_engine.Stack(hex.column, hex.row);
    std::vector<int> positions;
    std::vector<const Counter*> units;
    for (const std::string& path : message.paths) {
        const Item* item = m_engine.Ob().FindItem(path.c_str());
        ClearReadError();
        if (!item || item->IsOrganization())
            return Fail(why, "the path names no unit");
        int position = 1;
        const ListNode<Counter>* node = stack.Head();
        for (; node && node->data.item != item; node = node->next)
            ++position;
        if (!node)
            return Fail(why, "a unit named is not in the hex");
        // Two spellings of one path ("3.8", "03.8") name the same unit.
        if (std::find(positions.begin(), positions.end(), position) != positions.end())
            return Fail(why, "a unit named twice");
        positions.push_back(position);
        units.push_back(&node->data);
    }
    if (!RightsAllow(why, [&](const ReceiptRights& rights, uint32_t sender) {
            return rights.CheckRemoval(sender, units);
        }))
        return false;
    const TextString refusal =
        m_engine.RemoveFromMap(hex.column, hex.row, positions.data(), static_cast<int>(positions.size()));
    if (refusal.Length() != 0) {
        why = refusal.Text();
        return false;
    }
    if (IsVisibleToWatcher(m_engine, hex))
        m_window.DisplayHex(hex);
    m_window.SetChanged();
    return true;
}

bool MessageReader::ReadWeather(std::string_view payload, std::string& why)
{
    Fields in(payload);
    int32_t index = 0;
    if (!in.Int(index))
        return Fail(why, "no weather index");
    if (index < 0 || index > m_engine.GetPdata().WeatherCount())
        return Fail(why, "weather index outside the weather list");
    m_engine.SetWeather(index);
    return true;
}

bool MessageReader::ReadArrival(std::string_view payload, std::string& why)
{
    Fields in(payload);
    int32_t index = 0;
    HexCoor hex;
    if (!in.Int(index) || !in.Hex(hex))
        return Fail(why, "cut payload");
    if (!OnGrids(hex))
        return Fail(why, "hex off the map");
    const int length = m_engine.ScheduledGroups().Length();
    if (index < 0 || index > length || length == 0)
        return Fail(why, "index outside the scheduled list");
    const int32_t position = index == 0 ? length : index;
    if (!m_engine.ArriveScheduled(position, hex.column, hex.row))
        return Fail(why, "the group could not arrive");
    m_window.SetChanged();
    return true;
}

bool MessageReader::ReadReinforcement(std::string_view payload, std::string& why)
{
    Fields in(payload);
    int32_t index = 0;
    if (!in.Int(index))
        return Fail(why, "no entry index");
    List<Reinforce>& arrived = m_engine.Reinforcements(-1);
    const int length = arrived.Length();
    if (index < 0 || index > length || length == 0)
        return Fail(why, "index outside the arrived list");
    arrived.Delete(arrived.GetAt(index));
    m_window.SetChanged();
    return true;
}

bool MessageReader::ReadRelease(std::string_view payload, std::string& why)
{
    Fields in(payload);
    int32_t index = 0;
    if (!in.Int(index))
        return Fail(why, "no release index");
    List<Release>& releases = m_engine.Releases();
    const int length = releases.Length();
    if (index < 0 || index > length || length == 0)
        return Fail(why, "index outside the release list");
    releases.Delete(releases.GetAt(index));
    m_window.SetChanged();
    return true;
}

bool MessageReader::ReadFallen(std::string_view payload, std::string& why)
{
    Fields in(payload);
    const bool ok = m_engine.ReadFallenList(in.Stream());
    ClearReadError();
    if (!ok)
        return Fail(why, "bad fallen-leader list");
    m_window.SetChanged();
    return true;
}

bool MessageReader::ReadAmmo(std::string_view payload, std::string& why)
{
    Fields in(payload);
    if (!m_engine.ReadAmmoAndLosses(in.Stream()))
        return Fail(why, "bad ammunition and losses");
    m_window.SetChanged();
    return true;
}

// A whole battle: its head line read, whether this machine may take it, then the
// battle itself, checked whole in a scratch engine before it replaces this one.
bool MessageReader::ReadBattle(MessageSource source, std::string_view payload, bool first_copy,
                               std::string& why)
{
    int32_t sent_side = -1;
    uint64_t number = 0;
    PlayerId resync_of = kNoPlayer;
    std::string battle;
    if (!ReadBattleHead(source, payload, sent_side, number, resync_of, battle, why))
        return false;
    if (!source.file && FromHost(m_state, source.peer))
        m_copy_answers_player = resync_of;
    const int local_side = CopysLocalSide(source, sent_side);
    if (!MayTakeBattle(source, sent_side, number, local_side, why))
        return false;
    Standing standing;
    if (!ReadsWhole(battle, &standing))
        return Fail(why, "unreadable battle");
    // The host's battle moved on while the resync was on its way (a phase end of
    // the side's Commander came first): taken, it would take that phase back on
    // every machine, and its end would be played again with new dice.
    if (m_state.mode == kModeHost && IsPlayersCopy(source) && !(standing == StandingNow()))
        return Fail(why, "a resync of another phase than the host's");
    // The computer that plays here goes on with its own plan through a peer's copy
    // of the phase it plays: the copy's is as its sender last had it.
    const bool keep_plan =
        !source.file && number == m_state.battle && standing == StandingNow() && ComputerPlaysHere();
    const bool swapped = local_side != m_state.local_side;
    m_state.local_side = local_side;
    if (swapped)
        m_window.SwapPlayerLists();
    if (!TakeBattle(source, battle, number, first_copy, keep_plan))
        return Fail(why, "unreadable battle");
    TakeSendersView(local_side, sent_side);
    m_window.ModemStatus();
    return true;
}

// The head line: the sender's side and, from a peer, the battle's number (a file's
// battle line may name none, or one this machine does not take).
bool MessageReader::ReadBattleHead(MessageSource source, std::string_view payload, int32_t& sent_side,
                                   uint64_t& number, PlayerId& resync_of, std::string& battle,
                                   std::string& why) const
{
    const size_t line_end = payload.find('\n');
    if (line_end == std::string_view::npos)
        return Fail(why, "cut payload");
    Fields head(payload.substr(0, line_end));
    if (!head.Int(sent_side) || (sent_side != 0 && sent_side != 1))
        return Fail(why, "bad side");
    std::string word;
    if (head.Word(word) && !ReadBattleNumber(word, number))
        return Fail(why, "bad battle number");
    if (!source.file && number == 0)
        return Fail(why, "a peer's copy names no battle number");
    // The host's copy that answers a player's resync it took names that player.
    uint64_t answers = 0;
    if (head.Word(word) && (!ReadBattleNumber(word, answers) || answers > UINT32_MAX))
        return Fail(why, "bad player of the resync answered");
    resync_of = static_cast<PlayerId>(answers);
    battle = std::string(payload.substr(line_end + 1));
    return true;
}

// This machine's computer plays a side of the network game: the side its player
// commands, under a computer mode, or on the host a side nobody plays that the
// battle hands to the computer.
bool MessageReader::ComputerPlaysHere() const
{
    if (!IsNetworkPlay(m_state) || m_players == nullptr)
        return false;
    for (int side = 0; side < 2; ++side)
        if (m_engine.AIMode(side) != Control::kManual &&
            (m_players->IsSideCommander(side, m_state.local_player) || HostPlaysForComputer(m_state, side)))
            return true;
    return false;
}

// A player's resync, not the host's copy: read on the host, or on a caller.
bool MessageReader::IsPlayersCopy(MessageSource source) const
{
    return !source.file && IsNetworkPlay(m_state) && m_state.host_player != 0 &&
           !FromHost(m_state, source.peer);
}

// The sides are the host's to hand out: its copy sets this machine's side from
// the host's, while a player's resync leaves every side where it is. A player
// the host has entered plays where the host's lists put it (message d); only a
// joiner not yet entered takes its side from the copy.
int MessageReader::CopysLocalSide(MessageSource source, int sent_side) const
{
    if (IsPlayersCopy(source))
        return m_state.local_side;
    const PlayerLists::Place listed = !source.file && IsNetworkPlay(m_state) && m_players != nullptr
                                          ? m_players->Find(m_state.local_player)
                                          : PlayerLists::Place();
    if (listed.Found())
        return listed.side;
    return m_state.same_side_as_host ? sent_side : OtherSide(sent_side);
}

bool MessageReader::MayTakeBattle(MessageSource source, int sent_side, uint64_t number, int local_side,
                                  std::string& why) const
{
    if (source.file && IsEmailGame(m_state) && local_side != m_state.local_side)
        return Fail(why, "the battle would change the local side");
    if (!IsPlayersCopy(source))
        return true;
    if (m_players != nullptr && m_players->Find(source.peer).side != sent_side)
        return Fail(why, "the sender does not play the side it names");
    // A player's resync puts the host's own battle back in step where it stands;
    // it never brings another battle in.
    if (m_state.mode == kModeHost && number != m_state.battle)
        return Fail(why, "a resync of another battle than the host's");
    // The host answers every player's resync it takes with its copy to all: it
    // takes one only when it may send that.
    if (m_state.mode == kModeHost)
        why = m_window.TakesBattleOf(source.peer);
    return why.empty();
}

bool MessageReader::ReadsWhole(const std::string& battle, Standing* standing) const
{
    Control scratch;
    std::istringstream in(battle);
    const bool ok = scratch.Read(in, !m_state.replaying);
    ClearReadError();
    if (ok && standing != nullptr)
        *standing = {scratch.Turn(), scratch.SideToMove(), scratch.CurrentPhase()};
    return ok;
}

MessageReader::Standing MessageReader::StandingNow() const
{
    return {m_engine.Turn(), m_engine.SideToMove(), m_engine.CurrentPhase()};
}

// The battle replaces this one. A copy from a peer keeps every player's
// assignments: they are found again by their paths in the order of battle read
// now. The host's first copy to this caller is a battle no player held any part
// of here (a host that waited for the key has just read it): its Commanders take
// their whole sides, as on the host. A peer's copy is the battle standing here
// when it carries its number.
bool MessageReader::TakeBattle(MessageSource source, const std::string& battle, uint64_t number,
                               bool first_copy, bool keep_plan)
{
    std::optional<OrgPaths> assignments;
    if (!source.file && m_players != nullptr && !first_copy)
        assignments = SaveOrgPaths(*m_players, m_engine.Ob());
    std::optional<ComputerPlan> plan;
    if (keep_plan)
        plan = m_engine.SavePlan();
    std::istringstream in(battle);
    const bool ok = m_engine.Read(in, !m_state.replaying);
    ClearReadError();
    if (!ok)
        return false;
    // An ended battle's copy says so after the battle, with the level agreed on.
    m_window.BattleEndRead(ReadEndLine(in));
    if (plan && !m_engine.RestorePlan(*plan))
        logit(LOG_ENGINE, false, LOG_WARNING, 900, __FILE__, __LINE__, "MessageReader::TakeBattle",
              "the computer's plan could not be kept through a copy of the battle: the copy's stands");
    if (assignments)
        m_window.KeepAssignments(*assignments);
    if (!source.file)
        m_window.BattleCopied(number == m_state.battle, number);
    return true;
}

// The sender's view of the battle becomes this side's: a machine of the other
// side takes the fog of war the other way round. The opponent's turn replayed to
// the next player of an e-mail or hot-seat game keeps the fog of the battle read:
// the watcher sees of the mover's units what his own side sees, as in his own
// turn. Handing the sides to the players clears the flags, so they are taken
// first. A replay hands both sides to the players, so that no computer acts while
// it runs, and keeps the computer's plan the battle came with.
void MessageReader::TakeSendersView(int local_side, int sent_side)
{
    const bool read_fow = m_engine.IsFOW(local_side);
    if (m_state.replaying) {
        m_engine.HandToPlayers(0);
        m_engine.HandToPlayers(1);
    }
    if (local_side == sent_side)
        return;
    const bool fow = m_state.replaying && IsEmailGame(m_state) ? read_fow : m_engine.IsFOW(local_side);
    m_engine.SetFOW(local_side, false);
    m_engine.SetFOW(OtherSide(local_side), fow);
}

bool MessageReader::ReadText(char kind, std::string_view payload, std::string& why)
{
    HexCoor hex(m_engine.Width() / 2, m_engine.Height() / 2);
    std::string_view text = payload;
    if (kind == 'B') {
        const size_t first = payload.find(' ');
        const size_t second = first == std::string_view::npos ? first : payload.find(' ', first + 1);
        Fields in(payload);
        if (!in.Hex(hex))
            return Fail(why, "no hex");
        if (!OnGrids(hex))
            return Fail(why, "hex off the map");
        text = second == std::string_view::npos ? std::string_view() : payload.substr(second + 1);
    }
    m_window.PauseEdgeScroll(true);
    if (text.find('\n') == std::string_view::npos)
        m_window.SetMapText(hex, std::string(text));
    else
        m_window.Report(std::string(text));
    m_window.PauseEdgeScroll(false);
    return true;
}

bool MessageReader::ReadCommandReport(std::string_view payload, std::string& why)
{
    Fields in(payload);
    int32_t side = -1;
    if (!in.Int(side))
        return Fail(why, "no side");
    if (side == m_state.local_side)
        m_window.CommandReport(payload.size() > 2 ? std::string(payload.substr(2)) : std::string(), side);
    return true;
}

bool MessageReader::ReadSessionKind(const ParsedMessage& message, uint32_t sender, std::string_view payload,
                                    std::string& why)
{
    switch (message.kind) {
    case 'A': {
        const int minutes = message.number;
        m_state.timer_minutes = minutes;
        m_window.KillTurnTimer();
        m_window.ModemStatus();
        m_window.Box(TimerBoxText(minutes), TimerBoxTitle());
        return true;
    }
    case 'F':
        return ReadAutoFire(message, why);
    case 'P':
        // The computer that plays the side to move planned on its own machine: every
        // other machine takes its plan, so that the battles stay one, and whichever
        // machine plays the side next goes on with it.
        if (!m_engine.RestorePlan(ComputerPlan{message.text, message.ranks}))
            return Fail(why, "the plan names an item or hex the battle does not have");
        return true;
    case 'c':
        return ReadChat(payload, sender, why);
    case 'k':
        // The host's is the battle's key, which every machine keeps: whichever of
        // them hosts next saves with it.
        if (sender != 0 && sender == m_state.host_player && m_state.mode != kModeHost) {
            m_modem_key = message.text;
            return true;
        }
        // A host that waits for a key to start its battle tries it first.
        if (!m_window.KeyArrived(message.text, sender))
            return true;
        // An empty key is a Key Dialog cancelled: it changes no key and is no news.
        if (!message.text.empty()) {
            m_modem_key = message.text;
            m_window.SignalKey(m_modem_key);
        }
        m_window.SessionMessage(message, sender, payload);
        return true;
    case 'q':
        m_state.local_side = OtherSide(m_state.local_side);
        m_window.SwapPlayerLists();
        m_window.KillTurnTimer();
        m_window.ModemStatus();
        return true;
    case 'z':
        m_window.LastMinuteTold();
        return true;
    case 'R': {
        const std::string refusal = m_window.ResendBattle(sender);
        return refusal.empty() || Fail(why, refusal.c_str());
    }
    default:
        return m_window.SessionMessage(message, sender, payload) || Fail(why, "refused by the session");
    }
}

// The automatic defensive fire levels of a side, as its Commander set them: the
// battle's, which the mover's machine works reaction fire out with.
bool MessageReader::ReadAutoFire(const ParsedMessage& message, std::string& why)
{
    if (!RightsAllow(why, [&](const ReceiptRights& rights, uint32_t sender) {
            return rights.CheckAutoFire(sender, message.side);
        }))
        return false;
    m_engine.SetAutoFireLevel(kAutoFireOther0 + message.side, message.levels[0]);
    m_engine.SetAutoFireLevel(kAutoFireGuns0 + message.side, message.levels[1]);
    m_window.SetChanged();
    return true;
}

// Who may send what. Every peer sees the messages in the host's one order, so the
// side to move and the lists here are the ones the sender acted on.
std::string MessageReader::CheckReceipt(char kind, uint32_t sender, const ParsedMessage& message) const
{
    // Only a file's phase end may name no phase: a peer's ends the phase it names.
    if (kind == 'p' && !message.names_phase)
        return "a peer's phase end names no phase";
    if (!m_players)
        return {};
    const ReceiptCheck check{m_state, *m_players, m_engine, sender};
    if (std::string refusal = check.Role(kind, message); !refusal.empty())
        return refusal;
    if ((kind == 'A' || kind == 'E') && !ValidTimerMinutes(message.number))
        return "minutes outside 0 to 1440";
    // Command rights of the kinds that name no unit.
    if (std::string refusal = ReceiptRights(m_state, *m_players, m_engine).CheckKind(kind, sender);
        !refusal.empty())
        return refusal;
    if (kind == 'y' && message.number > m_players->Count(message.side))
        return "position outside the list";
    if (kind == 't')
        return check.Assignment(message);
    return {};
}
