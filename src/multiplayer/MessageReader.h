#pragma once

#include "foundation/Throttle.h"
#include "multiplayer/ChatLine.h"
#include "multiplayer/ModeState.h"
#include "multiplayer/ModemWindow.h"
#include "multiplayer/SessionMessage.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

class Control;
class PlayerLists;
class ReceiptRights;

// The longest message or record the readers take: the frame cap of the network.
constexpr size_t kMaxMessageBytes = size_t{64} << 20;

// Where a message came from: a file (a turn log or a recording) or a network
// peer, named by the transport's id for it.
struct MessageSource {
    bool file = true;
    uint32_t peer = 0;
    // The peer addressed the message to this machine alone, not to every player.
    bool alone = false;

    static MessageSource File() { return {true, 0, false}; }
    static MessageSource Peer(uint32_t id, bool alone = false) { return {false, id, alone}; }
};

// What one message did.
struct MessageOutcome {
    // The reader took the message (or skipped it as it should).
    bool ok = true;
    // A replay waits this long before its next record.
    uint32_t delay_ms = 0;
    // Why a message was rejected, or passed over as stale.
    std::string reason;
    // A caller's act or phase end that the host passed over: its sender made it on
    // the battle the host's copy, sent meanwhile, replaces. It is neither played
    // nor relayed, and no copy answers it: the sender reads the one on its way.
    bool stale = false;

    // The host's game took the message: it is relayed.
    bool Taken() const { return ok && !stale; }
};

// The dispatcher of the message protocol: each kind's reader parses its whole
// payload first and changes the battle only when all of it is good.
class MessageReader
{
  public:
    MessageReader(ModeState& state, Control& engine, ModemWindow& window)
        : m_state(state), m_engine(engine), m_window(window)
    {
    }

    // Reads a message; a caller tells the host when it has read the host's copy
    // of the battle (s), whatever became of it.
    MessageOutcome ProcessMessage(MessageSource source, std::string_view text);

    // The kinds only a network peer sends; from a file they are skipped.
    static bool IsSessionKind(char kind);
    // The key of the network save the last k message gave.
    const std::string& ModemKey() const { return m_modem_key; }
    void SetModemKey(const std::string& key) { m_modem_key = key; }

    // The players of the network session, which the receipt check asks about;
    // without them (no session) a peer's message is taken as from anyone.
    void SetPlayers(const PlayerLists* players) { m_players = players; }

    // The receipt check of a network peer's message: whether the sender (the
    // transport's id, never a payload's) may send this kind now, and whether its
    // fields lie in range. Empty when it may; else why not.
    std::string CheckReceipt(char kind, uint32_t sender, const ParsedMessage& message) const;

    // How long a caller waits for the host's copy it asked for before it asks
    // again: the host's window of five copies, so that a request turned away for
    // them is answered the next time. And how many times it asks in all.
    static constexpr int kCopyWaitMs = 10000;
    static constexpr int kCopyAsks = 3;
    // The window calls it kCopyWaitMs after each request (ModemWindow::AskForCopy).
    void CopyWaitOver();
    // Caller: its resync has gone to the host, which answers it with a copy of the
    // battle; when none comes within kCopyWaitMs the host is asked for one.
    void ResyncSent();
    // A request for the host's copy is out (tests).
    bool AwaitsCopy() const { return m_copy_asks > 0; }
    // No request for the host's copy is out, and the window waits for none: a
    // session opened or closed.
    void EndCopyRequest();

  private:
    MessageOutcome ReadMessage(MessageSource source, std::string_view text);
    // Host: a caller's act on the battle or phase end made before the caller read
    // the host's last copy, which replaced that battle.
    bool SentBeforeCopy(MessageSource source, char kind) const;
    // Whether the message goes on to its reader: it fits, it is a kind its source
    // may send, it parses and its sender may send it now. When not, `outcome`
    // says why and the message has been dropped.
    bool Admits(MessageSource source, char kind, std::string_view text, ParsedMessage& parsed,
                MessageOutcome& outcome);
    // Hands the message to its kind's reader; false when the reader refused it.
    // `first_copy`: the message is the host's first copy of the battle to this caller.
    bool Dispatch(MessageSource source, char kind, std::string_view payload, const ParsedMessage& parsed,
                  bool first_copy, std::string& why);
    // The acts a watcher sees played out (hexes, moves, fire, mines, melee): true
    // when `kind` is one, and then `ok` is its reader's answer.
    bool ReadAct(char kind, std::string_view payload, bool& ok, std::string& why);
    bool ReadHexMessage(std::string_view payload, bool take_spotted, bool unit_command, std::string& why);
    bool ReadMove(std::string_view payload, std::string& why);
    bool ReadFire(std::string_view payload, std::string& why);
    bool ReadMine(std::string_view payload, std::string& why);
    bool ReadMelee(std::string_view payload, std::string& why);
    bool ReadObjective(std::string_view payload, std::string& why);
    bool ReadRemoval(const ParsedMessage& message, std::string& why);
    bool ReadWeather(std::string_view payload, std::string& why);
    bool ReadArrival(std::string_view payload, std::string& why);
    bool ReadReinforcement(std::string_view payload, std::string& why);
    bool ReadRelease(std::string_view payload, std::string& why);
    bool ReadFallen(std::string_view payload, std::string& why);
    bool ReadAmmo(std::string_view payload, std::string& why);
    bool ReadAutoFire(const ParsedMessage& message, std::string& why);
    bool ReadBattle(MessageSource source, std::string_view payload, bool first_copy, std::string& why);
    // The parts of ReadBattle: the head line (the sender's side, the battle's
    // number) and the battle's text after it.
    // From the host, `resync_of` is the player whose resync the copy answers, or none.
    bool ReadBattleHead(MessageSource source, std::string_view payload, int32_t& sent_side, uint64_t& number,
                        PlayerId& resync_of, std::string& battle, std::string& why) const;
    // A player's resync rather than the host's copy.
    bool IsPlayersCopy(MessageSource source) const;
    // The local side once the battle is read.
    int CopysLocalSide(MessageSource source, int sent_side) const;
    // Whether this machine takes the battle now: the sides it names, and on the
    // host whether it answers a player's resync.
    bool MayTakeBattle(MessageSource source, int sent_side, uint64_t number, int local_side,
                       std::string& why) const;
    // Where a battle stands: its turn, side to move and phase.
    struct Standing {
        int turn = 0, side = 0, phase = 0;
        bool operator==(const Standing&) const = default;
    };
    Standing StandingNow() const;
    // The battle reads whole (into a scratch engine); `standing` is where it stands.
    bool ReadsWhole(const std::string& battle, Standing* standing = nullptr) const;
    // The battle replaces this machine's; the players keep their assignments, and
    // with `keep_plan` the computer keeps its plan.
    bool TakeBattle(MessageSource source, const std::string& battle, uint64_t number, bool first_copy,
                    bool keep_plan);
    // This machine's computer plays a side of the network game.
    bool ComputerPlaysHere() const;
    // The fog of war of the sender's side becomes this side's.
    void TakeSendersView(int local_side, int sent_side);
    bool ReadText(char kind, std::string_view payload, std::string& why);
    bool ReadCommandReport(std::string_view payload, std::string& why);
    bool ReadSessionKind(const ParsedMessage& message, uint32_t sender, std::string_view payload, std::string& why);
    void Follow(HexCoor hex);
    bool ReadChat(std::string_view payload, uint32_t sender, std::string& why);
    bool ReadPhaseEnd(MessageSource source, const ParsedMessage& message, std::string& why);
    // `sender_may`: the sender had the right to send the message, which this
    // machine's battle could not take.
    void BringBack(MessageSource source, char kind, bool sender_may);
    void AskForCopy();
    // Host: the hex and objective messages that follow a removal it refused from
    // the same sender are the removal's: passed over, so that the units leave no
    // machine unrecorded. True when the message is one of them.
    bool RestOfRefusedRemoval(MessageSource source, char kind, std::string_view payload,
                              MessageOutcome& outcome);
    // The sender's removal at the hex (none: its hex could not be read) was refused.
    void RemovalRefused(MessageSource source, HexCoor hex);
    bool RightsAllow(std::string& why,
                     const std::function<std::string(const ReceiptRights&, uint32_t)>& check) const;
    void Dropped(MessageSource source, char kind, const std::string& reason);
    bool OnGrids(HexCoor hex) const;

    ModeState& m_state;
    Control& m_engine;
    ModemWindow& m_window;
    std::string m_modem_key;
    const PlayerLists* m_players = nullptr;
    ChatRepeats m_chat_repeats;
    // Caller: the requests for the host's copy sent since the last whole battle
    // came (0: none is out).
    int m_copy_asks = 0;
    // Caller: its resync went and no copy of the host's has come since; when none
    // comes within the wait, the host is asked for it.
    bool m_resync_wait = false;
    // Caller: the player whose resync the host's copy being read answers, or none.
    PlayerId m_copy_answers_player = kNoPlayer;
    // A removal refused: its sender, its hex (none when it could not be read), and
    // the kind of the removal's message still to come from it ('g', then 'b').
    struct RefusedRemoval {
        uint32_t peer = 0;
        HexCoor hex;
        char next = 0;
    };
    RefusedRemoval m_refused_removal;
    // The message being read.
    MessageSource m_source;
    // Messages dropped from each peer: a few lines, then one a second with a count.
    Throttle m_drop_log;
};
