#pragma once

#include "multiplayer/MessageSender.h"
#include "multiplayer/ModeState.h"
#include "multiplayer/Players.h"
#include "multiplayer/SessionMessage.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class Control;
class MessageReader;
class ModemWindow;
struct ParsedMessage;

// What the network game asks of the peer session under it.
class PeerLink
{
  public:
    virtual ~PeerLink() = default;
    // The text and its zero byte to one player, or to every other for 0.
    virtual bool SendText(uint32_t player, const std::string& text) = 0;
    // The host: a caller's message for every player, which its game took, to every
    // other player but its sender, with the sender's id.
    virtual bool RelayText(uint32_t sender, const std::string& text) = 0;
    virtual uint32_t LocalId() const = 0;
    // The id of the session's current host.
    virtual uint32_t HostId() const = 0;
    virtual bool IsHosting() const = 0;
    virtual std::string LocalName() const = 0;
};

// The network game on a peer session: the players of each side and their
// Commanders, joining and leaving, the host moving, the session's own messages
// (d e j t u y E) and the copies of the battle for a new player. No Qt: the window
// and the headless peer program both run it.
class NetSession : public MessageTransport
{
  public:
    NetSession(ModeState& state, Control& engine, ModemWindow& window, PlayerLists& players);

    // The session the game now runs on; null when it is closed.
    void Attach(PeerLink* link);
    PeerLink* Link() const { return m_link; }
    bool IsOpen() const { return m_link != nullptr; }

    // The network's end of the messages (MessageTransport).
    void PutData(const std::string& text, uint32_t player) override;

    // The host's order. A caller's message for every player reaches the host's game
    // alone, and every machine plays the messages in the order the host's game did:
    // the host relays such a message once its game took it, and one it refused
    // reaches nobody. While the host reads it, what its game sends waits, so that
    // it goes out after the message it answers (or without it, refused): a phase
    // end's consequences after the phase end. A caller's whole battle (s) is not
    // relayed: the host takes it as its own and answers every machine with its copy
    // (AnswerPlayersBattle), which goes out when the read ends.
    //
    // One message's read on this machine's game, from its start to its end: made
    // before the message is read, with `relay` the text when the host relays it once
    // it is taken (else null: this machine's game relays nothing of it), and gone
    // once it is. A read left without Taken(true), however it is left, was refused:
    // nothing is relayed and what waited goes out. A read that begins inside
    // another settles that one first.
    class Reading
    {
      public:
        Reading(NetSession& net, uint32_t sender, const std::string* relay);
        ~Reading();
        Reading(const Reading&) = delete;
        Reading& operator=(const Reading&) = delete;
        // The game took the message (or passed it over, or refused it: false).
        void Taken(bool taken) { m_taken = taken; }

      private:
        NetSession& m_net;
        bool m_taken = false;
    };
    // The read waits for something other than the message (a box that waits for the
    // player, another event told meanwhile): the message was taken, and what waits
    // goes out, so that nothing the others need waits for the host's player.
    void SettleRead();

    // The message reader of this machine: it keeps the key of the network saves (k)
    // and a caller's request for the host's copy (R), which belong to the session.
    void SetKeyHolder(MessageReader* keys) { m_keys = keys; }

    // Fresh lists for this machine at the start of hosting or calling; the host
    // enters itself.
    void StartPlayer();
    // A caller announces itself (message e) with its side relative to a host on side 0.
    void SendJoin();
    // The session's notifications.
    void NewPlayer(const std::string& name, uint32_t id);
    void LostPlayer(const std::string& name, uint32_t id);
    // Host: its computer ended an action; a decision on who plays each side that
    // waited for it is made now.
    void ComputerActionEnded();
    // The plan of this machine's computer, which plays the side to move, to every
    // other machine (P): at the end of each phase it plays and when it leaves the
    // side to a player.
    void SendPlan();
    // The session's host moved. The new host is the battle's authority at once: it
    // sends every other player its whole battle, unless it holds no battle of the
    // session (it never had the old host's copy and waits for a key), and its lists
    // of players. A new host with no other player left is told that it plays on
    // alone; a caller is told who hosts now. A host that took over alone and that
    // another host took in becomes a caller of that host's game.
    void NewHost();

    // Enters the player into the side's list (moved there when it was in the other).
    void AddPlayer(const std::string& name, int side, uint32_t id);
    // Host: moves a player to the other side's list and tells every machine (d, u,
    // then E when the sides nobody plays changed).
    void SwitchPlayer(uint32_t id, int side);
    void RemovePlayer(uint32_t id);
    // The player at the 1-based place of the side's list becomes its Commander.
    void Promote(int position, int side);
    void ResetPlayerOrgs(int side);
    void MarkDone(uint32_t id, int side);
    // Clears the done flags of the side to move.
    void ClearDone();
    void SwapPlayerLists();
    // Sets the local side; when it changes while the session is open the lists are
    // swapped and every other player is told (q).
    void SetLocalSide(int side);
    // The local player is done with the phase: marked, then j to all.
    void Ready();

    // The senders of the session's messages.
    //
    // The host's whole battle to one player of the game (its joining, a refused
    // battle message, its request R). Empty when the copy went, else why not.
    std::string SendCopy(uint32_t id);
    // Host: whether it takes a player's whole battle (a caller's resync) as its own
    // now. Empty when it does, else why not: it holds no battle of the session, or
    // the player has had five copies in ten seconds (each answer sends it one), so
    // that no peer makes the host send copies without end.
    std::string TakesBattleOf(uint32_t id) const;
    // Host: its game took the player's whole battle: every other machine, the
    // player included, gets the host's copy of it, counted as a copy to the player.
    void AnswerPlayersBattle(uint32_t id);
    // Host: the player's resync was refused; its answer is the host's copy to that
    // player alone, owed when the limit holds it back (its acts are passed over
    // until a copy has gone to it). Empty when it went, else why not.
    std::string AnswerRefusedResync(uint32_t id);
    // Caller: tells the host that it has read the host's copy of the battle (S),
    // `resync_of` the player whose resync the copy answers (0: none); the status
    // line says what became of this caller's own resync.
    void TellCopyRead(uint32_t resync_of = 0);
    // Host: copies of the battle went to the player that it has not yet said it
    // read. The transport keeps each player's order: what it sent before it said
    // so it made on the battle those copies replace.
    bool CopyUnread(uint32_t id) const;
    void SendPlayers(uint32_t id);
    void SendPlayer(const MultiPlayer& player, int side, uint32_t to);
    void SendAssign(const MultiPlayer& player, int side, uint32_t to);
    // Every player's organisations to every other player (host only).
    void SendAssignments();
    // The key of network saves (k), end to end. A caller is asked for it on joining
    // when it commands a side the host does not play, or when the host waits for a
    // key to start its battle (EnteredHere), and sends it (SendKey). Every machine
    // keeps each non-empty key that goes by (the message reader's k). A waiting host
    // queues the keys and tries them on its battle in the order they came
    // (ModemMenu::KeyArrived, FileMenu::TryKeys) and tells a sender whose key started
    // nothing why (K: SendKeyRefused here, KeyRefused at the caller). A running host
    // answers a non-empty key with the key it then holds, to all (Receive), and tells
    // each joiner the battle's key with its copy, none included (NewPlayer). The key
    // belongs to the session: it goes when the session ends (Attach).
    //
    // Sends the key to every other player and keeps it here too (not an empty one).
    void SendKey(const std::string& key);
    // Host: the key it holds to one player, or to every other (0). Every machine
    // keeps the battle's key, so that whichever of them hosts next saves with it.
    void SendBattleKey(uint32_t to);
    void CountCopy(uint32_t player);
    // Host: the key the player sent did not start the battle the host waits to read
    // (K): NotOpened, else why no key could start it now (with the file meant).
    void SendKeyRefused(uint32_t to, KeyRefusal why = KeyRefusal::NotOpened, const std::string& file = {});
    void SendPromote(int position, int side);
    void SendSwitch(const MultiPlayer& player, int side);
    void SendSwap();

    // The session's messages that passed the receipt check (d e j t u y K E).
    bool Receive(const ParsedMessage& message, uint32_t sender, std::string& why);

  private:
    bool IsHost() const { return m_state.mode == kModeHost; }
    // The read begins and ends (Reading).
    void BeginRead(uint32_t sender, const std::string* relay);
    void EndRead(bool taken);
    // Host: the player may have another copy of the battle now (five in ten seconds).
    bool WithinCopyLimit(uint32_t id) const;
    // Host: a copy went to the player now.
    void RecordCopy(uint32_t id);
    // Host: its whole battle to one player, or to every other (0); `resync_of` the
    // player whose resync it took, when the copy answers it.
    void SendBattle(uint32_t to, uint32_t resync_of = 0);
    // Caller: a message of the kind went from here.
    void SentHere(char kind);
    uint32_t LocalId() const { return m_link ? m_link->LocalId() : m_state.local_player; }
    void RefreshCommander();
    void MarkAll(int side);
    // The player's row and marks leave the lists; the sides nobody plays are not
    // decided again. The record taken out; none when the player was in neither list.
    std::optional<MultiPlayer> TakeOut(uint32_t id);
    // The organisations of a player who left the side pass to its Commander.
    void PassOrganisations(const MultiPlayer& gone, int side);
    // AddPlayer but for the decision on the sides nobody plays.
    void Enter(const std::string& name, int side, uint32_t id);
    void AssignOrg(uint32_t id, int side, const std::vector<std::string>& paths);
    void ReadSwitch(int side, uint32_t id);
    // Host: enters a joining player from its join message (side relative to a host on side 0).
    void EnterJoined(const std::string& name, int side, uint32_t id);
    // Caller: the session entered this machine's own player.
    void EnteredHere(bool alone_on_side);
    // Host: decides again who plays each side; tells every machine (E) when that
    // changed, or always with `tell`. Waits while its computer is in the middle of
    // an action (ComputerActionEnded decides then).
    void DecideHands(bool tell);
    void SendHands(uint32_t to);
    // The host's word on who plays each side (E), by absolute side, and on the turn
    // timer's minutes, taken without a box.
    void HandsTold(const int hands[2], int minutes);
    // The side to move changed hands here: the status, the countdown and this
    // machine's computer follow.
    void MoverChangedHands();
    // Host: tells its player that the side has nobody left and how its phases end.
    void TellSideLeftEmpty(int side);
    // Caller: the host's answer that the key sent did not start its battle: the
    // reason's code (-1: given as text) and the file or text it came with.
    void KeyRefused(int code, const std::string& text);
    // Caller: the host waits for the key of the network save `file` it opens.
    void HostOpensSave(const std::string& file);

    ModeState& m_state;
    Control& m_engine;
    ModemWindow& m_window;
    PlayerLists& m_players;
    PeerLink* m_link = nullptr;
    MessageReader* m_keys = nullptr;
    // Host: when it sent each player its last copies of the battle.
    std::map<uint32_t, std::deque<std::chrono::steady_clock::time_point>> m_copies;
    // Host: the copies each player has not yet said it read (S).
    std::map<uint32_t, int> m_unread_copies;
    // Host: the players whose refused resync is owed a copy the limit held back.
    std::set<uint32_t> m_owed_copies;
    // Caller: its resync is out, no copy of the host's read since; and it sent
    // something of the battle since.
    bool m_resync_out = false;
    bool m_acted_after_resync = false;
    // Caller: asked for the key since joining (a Commander, or a host that waits).
    bool m_key_offered = false;
    // Caller: the last key sent was the empty one (never the key itself is kept).
    bool m_sent_empty_key = false;
    // Host: a decision on who plays each side waits for its computer's action to
    // end, and whether every machine is to be told then whatever it decides.
    bool m_hands_pending = false;
    bool m_hands_tell = false;
    // The players the session has told of (joined, not yet left).
    std::set<uint32_t> m_joined;
    // A message being read on this machine.
    struct Read {
        uint32_t sender = 0;
        // A caller's message for every player, read on the host: what the game sends
        // meanwhile waits for the read's outcome.
        bool holds = false;
        // The text relayed to the others once taken; null when nothing is (a
        // message for this machine alone, a caller's whole battle).
        const std::string* relay = nullptr;
        // The outcome is known: the message counted as taken (its relay went) or the
        // read ended; nothing waits any more.
        bool settled = false;
        std::vector<std::pair<std::string, uint32_t>> held; // text, addressee
    };
    std::vector<Read> m_reads;
    // Host: join messages read before the session told of their player's join,
    // by id: the name and the side as announced.
    std::map<uint32_t, std::pair<std::string, int>> m_early_joins;
    // The side of each player the session told as left, by id: one that comes back
    // to a new host (that learned late that the host before had gone) plays it again.
    // The session never gives an id twice.
    std::map<uint32_t, int> m_departed;
};
