#pragma once

#include "platform/XCPeerDP.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

class MessageReader;
class ModemMenu;
class NetSession;
class QTimer;
class XCPeerLink;
struct MessageOutcome;
struct ModeState;
enum class KeyRefusal : int;

// The network game of the Modes menu: hosting and calling, and the session's
// events (messages, players joining and leaving, the host moving), each read in
// its turn while the boxes of the one before wait for the player's answer. It
// holds the session and its link, where sessions listen, the wait for the host's
// copy, and what a peer's copy of the battle keeps at its start. The players and
// the session's messages are the network game's (NetSession), which the window
// shares; the window is worked through the Modes menu's own operations.
class ModemNetwork
{
  public:
    ModemNetwork(ModemMenu& window, ModeState& state, NetSession& net, MessageReader& reader);
    ~ModemNetwork();
    ModemNetwork(const ModemNetwork&) = delete;
    ModemNetwork& operator=(const ModemNetwork&) = delete;

    // The open network session, or null.
    XCPeerDP* Session() const { return m_session.get(); }
    // Where sessions listen and how long they wait (tests bind 127.0.0.1 and shorten them).
    void SetPeerOptions(const PeerOptions& options) { m_peer_options = options; }
    // Sees every message from a peer once it has been taken or dropped (test runs).
    using MessageObserver =
        std::function<void(uint32_t sender, std::string_view text, const MessageOutcome& outcome)>;
    void SetMessageObserver(MessageObserver observer) { m_message_observer = std::move(observer); }

    // Direct-Play Host and Direct-Play Caller from the Modes menu.
    void OnModemServer();
    void OnModemClient();
    // New Encryption Key and Resync with Remote from the Modes menu.
    void OnModemKey();
    void OnModemResync();
    // Leaves the session: the Multi-Player dialog and the chat window are told,
    // the network game lets go of the link.
    void CloseSession();
    // The window is going: the session ends with it.
    void CloseOnExit();

    // A message of another player, or another event of the session (a player
    // joined or left, the host moved), is being handled now.
    bool InReceivedMessage() const { return m_in_message; }
    // The port a new host takes callers at, when it is not the battle's: " (callers
    // join at port N)"; else empty.
    std::string CallersPortNote() const;
    // The key `sender` sent did not start the waiting host's battle: the caller is
    // told why (K: NotOpened, or why no key of its could start the battle now, with
    // the battle `file` where one is meant), and the host's status line says "The
    // encryption key of <the caller> " and `status`.
    void TellKeySender(uint32_t sender, KeyRefusal why, const std::string& file, const std::string& status);
    // The waiting host's battle did not open with the key `sender` sent: that
    // caller is told (K) and asked again; the host's status line says so.
    void RefuseKey(uint32_t sender, const std::string& file_name);

    // A caller asked the host for a copy of the battle, or waits for one: the wait
    // ends with the copy, or when `wait_ms` have passed (MessageReader::CopyWaitOver).
    void AskForCopy(int wait_ms);
    void WaitForCopy(int wait_ms);
    void EndCopyWait();
    // A peer's copy of the battle was read: `same` when it is a copy of the battle
    // that stood here (a resync).
    void CopyRead(bool same) { m_keep_view = same; }
    // The copy kept the players' assignments.
    void CopyKeptAssignments() { m_keep_assignments = true; }
    // Taken by the start of the battle read: whether its start leaves the players'
    // assignments, and the map where this machine's player has it.
    bool TakeKeepAssignments() { return std::exchange(m_keep_assignments, false); }
    bool TakeKeepView() { return std::exchange(m_keep_view, false); }

  private:
    // A new session object with its notifications connected; false (reported)
    // when it cannot start.
    bool OpenSession();
    // Tells the player in plain words why hosting failed; the log keeps the code.
    void ShowHostFailure(uint32_t failure);
    // The host refused this caller and said why (another version of the game): the
    // player is shown its words.
    void ShowCallerRefusal(const std::string& reason);
    // The call found no host at the address, or the host found did not take it:
    // the player is told so in plain words.
    void ShowCallFailure(const std::string& address, bool host_found);
    bool NetworkModeWanted(int mode);
    std::optional<std::string> AskPlayerName(const char* default_name, bool& same_side);
    void EnterNetworkMode(int mode, int local_side);

    // The session's notifications: one queue entry each.
    void OnModemData();
    void NewPlayer();
    void NewHost();
    void LostPlayer();
    // The session split: another host kept players of its own.
    void SessionSplit();
    // One of this player's chat lines reached nobody.
    void ChatUndelivered();
    // The message being read only waits for the player's answer to a box.
    bool WaitsForAnswerOnly() const;
    // The box reader's look: the events queued meanwhile are told while every run
    // begun inside the event being handled waits for an answer.
    void ReadUnderBoxes();
    void ReadNextMessage();
    void HandleSessionEvent(const std::function<void()>& handle);

    ModemMenu& m_window;
    ModeState& m_state;
    NetSession& m_net;
    PeerOptions m_peer_options;
    std::unique_ptr<XCPeerDP> m_session;
    std::unique_ptr<XCPeerLink> m_link;
    bool m_in_message = false;
    // The runs of events (all, and those waiting for an answer) when the message
    // being read began.
    std::pair<int, int> m_runs_at_read{0, 0};
    // A caller's wait for the host's copy it asked for (MessageReader::CopyWaitOver).
    std::unique_ptr<QTimer> m_copy_wait;
    // Tells the session's later events while an event's box waits for its answer.
    std::unique_ptr<QTimer> m_box_reader;
    MessageObserver m_message_observer;
    // A copy of the battle from a peer kept the players' assignments: the next
    // start does not hand the sides back to their Commanders.
    bool m_keep_assignments = false;
    // A peer's copy of the battle on screen (a resync) was read: its start leaves
    // the map where this machine's player has it.
    bool m_keep_view = false;
};
