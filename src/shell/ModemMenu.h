#pragma once

#include "foundation/List.h"
#include "model/Direction.h"
#include "multiplayer/CommandRights.h"
#include "multiplayer/MessageReader.h"
#include "multiplayer/MessageSender.h"
#include "multiplayer/ModeState.h"
#include "multiplayer/ModemHooks.h"
#include "multiplayer/NetSession.h"
#include "multiplayer/Players.h"
#include "shell/ModemNetwork.h"
#include "shell/ModemRecording.h"
#include "shell/ModemTurns.h"
#include "shell/OptionsMenu.h"

#include <cstdint>
#include <deque>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <utility>

class SharedCommand;
class QTimer;

// The right a question was put to the player under: its answer is the player's
// to give only while he still holds it.
enum class AskedRight {
    // The local side is the side to move (a unit command's question).
    LocalControl,
    // The local player commands the side to move (Next, the arrived groups).
    Commander,
    // This machine hosts and the side to move has no player (the host's Next for it).
    HostForAbsentSide,
};

// A question's place and the right it was asked under. A box or dialog may be
// answered phases later, when another machine or the turn timer has ended the
// phase meanwhile, or after the player lost the right (a player joined the side
// the host was ending phases for, the Commander was switched or demoted): its
// answer acts only where it was asked and only while the right holds.
struct AskedPhase {
    PhasePlace place;
    AskedRight right = AskedRight::LocalControl;
};

// The layer of the special modes: who holds the battle, which side plays at this
// machine and whether the local player may act now; the Modes menu, the message
// log, the replay, the play-by-e-mail file and the termination bids. The state and
// its questions live in ModeState, which the message readers share; every
// battle-changing action of the layers above is handed to one of the broadcast
// hooks. The network session (ModemNetwork), the recording and replay
// (ModemRecording) and the e-mail and hot-seat turns (ModemTurns) each keep their
// own state; this layer owns them and holds what they share.
class ModemMenu : public OptionsMenu
{
  public:
    ModemMenu(bool campaign, int campaign_number);
    ~ModemMenu() override;

    // The refusal of every special mode in a campaign battle.
    static constexpr const char* kCampaignRefusal = "Special mode cannot be invoked during campaign battle";

    // The window's timers of this layer: the replay's next record and the turn timer.
    static constexpr int kReplayTimer = 5;
    static constexpr int kTurnTimer = 6;

    enum ModemCommand : int {
        ID_MODEM_SERVER = 1001,
        ID_MODEM_CLIENT = 1002,
        ID_MODEM_EMAIL = 1003,
        ID_MODEM_HOTSEAT = 1004,
        ID_MODEM_RECORD = 1005,
        ID_MODEM_KEY = 1006,
        ID_MODEM_RESYNC = 1007,
        ID_MODEM_RESTART = 1008,
        ID_MODEM_BID = 1009,
        ID_MODEM_RESPOND = 1010,
        ID_MODEM_COMM = 1011,
        ID_MODEM_TIMER = 1012,
        ID_MODEM_MULTI = 1013,
        ID_MODEM_SCROLL = 1014,
    };

    const ModeState& State() const { return m_state; }
    // The players of each side of a network game (empty outside one).
    PlayerLists& Players() { return m_players; }
    const PlayerLists& Players() const { return m_players; }
    // The side's list is not empty and its first player is the local player.
    bool IsSideCommander(int side) const { return m_players.IsSideCommander(side, m_state.local_player); }
    // The network game on the session: players, Commanders, the session's messages.
    NetSession& Net() { return m_net; }
    // See ModemNetwork::Session and SetPeerOptions.
    XCPeerDP* Session() const { return m_network.Session(); }
    void SetPeerOptions(const PeerOptions& options) { m_network.SetPeerOptions(options); }
    // The modem key of the network save (the last one a caller sent).
    const std::string& ModemKey() const { return m_reader.ModemKey(); }

    // The players of a network game, each change shown in the Multi-Player dialog.
    void AddPlayer(const std::string& name, int side, uint32_t id) { m_net.AddPlayer(name, side, id); }
    void RemovePlayer(uint32_t id) { m_net.RemovePlayer(id); }
    void Promote(int position, int side) { m_net.Promote(position, side); }
    void ResetPlayerOrgs(int side) { m_net.ResetPlayerOrgs(side); }
    void MarkDone(uint32_t id, int side) { m_net.MarkDone(id, side); }
    void ClearDone() { m_net.ClearDone(); }
    void SwapPlayerLists() { m_net.SwapPlayerLists(); }
    // The Multi-Player dialog, the chat window and the turn timer.
    SharedCommand& Shared() { return *m_shared; }
    // What the dialog refreshes and the session's boxes go through.
    ModemWindow& Window();

    // The special mode: 0 off, 1 network host, 2 network caller, 3 play by e-mail,
    // 4 record battle, 5 two-player hot-seat.
    int Mode() const { return m_state.mode; }
    bool IsNetworkPlay() const { return ::IsNetworkPlay(m_state); }
    // The modes in which this machine holds the battle.
    bool IsHostSide() const { return ::IsHostSide(m_state); }
    // Battles are read and written as plain battle files.
    bool IsNormalMode() const { return ::IsNormalMode(m_state); }
    // Battles are read and written in the play-by-e-mail form.
    bool IsEmailGame() const { return ::IsEmailGame(m_state); }
    bool IsReplaying() const { return ::IsReplaying(m_state); }
    bool IsLocalControl() override;
    bool IsCommander();
    // This machine runs the engine for the phase of the side to move (its checks
    // between phases, the computer's steps): its player commands that side, or it
    // hosts and its computer plays a side nobody plays.
    bool RunsPhase();
    bool IsVisibleToWatcher(HexCoor hex);
    bool ShouldScrollTo(HexCoor hex);
    bool IsEmailAutoFire();
    // The play-by-e-mail file is enciphered: play by e-mail, the setting "encrypt"
    // on or the last file read enciphered, and no campaign battle.
    bool IsEncryptedEmail() const;
    // Whether the local player commands the units (of the hex); every unit while
    // no network session exists.
    virtual bool CommandsUnits(const int* units, int count, HexCoor hex)
    {
        return CommandRights(m_state, m_players, Engine()).CommandsUnits(units, count, hex);
    }
    virtual bool CommandsHex(HexCoor hex) { return CommandRights(m_state, m_players, Engine()).CommandsHex(hex); }

    // Setters of the state, for the mode starts and for tests that put the window
    // under remote control (hot-seat with the other side to move, a replay).
    void SetMode(int mode) { m_state.mode = mode; }
    // The session's host as this machine knows it (tests of a caller's window).
    void SetHostPlayer(uint32_t id) { m_state.host_player = id; }
    int LocalSide() const { return m_state.local_side; }
    // Sets the local side; in a session a change swaps the lists and tells the others (q).
    void SetLocalSide(int side) { m_net.SetLocalSide(side); }
    bool BattleCompleted() const { return m_state.turn_completed; }
    void SetBattleCompleted(bool completed) { m_state.turn_completed = completed; }
    void SetReplaying(bool replaying) { m_state.replaying = replaying; }
    bool ScrollToEnemy() const { return m_state.scroll_to_enemy; }
    void SetScrollToEnemy(bool on) { m_state.scroll_to_enemy = on; }
    bool WaitingForKey() const { return m_waiting_for_key; }
    void SetWaitingForKey(bool waiting) { m_waiting_for_key = waiting; }
    bool EncipheredHeader() const { return m_turns.Email().Enciphered(); }
    void SetEncipheredHeader(bool enciphered) { m_turns.Email().SetEnciphered(enciphered); }
    // Termination bids, -1 for none.
    int OwnBid() const { return m_turns.Email().OwnBid(); }
    int OpponentBid() const { return m_turns.Email().OpponentBid(); }
    void SetBids(int own, int opponent) { m_turns.Email().SetBids(own, opponent); }
    // The result level (0-4, seen from side 0) the players agreed on by an accepted
    // bid in play by e-mail or a campaign battle, -1 for none: the battle ends at it.
    // A plain battle file read carries it in its end line (a campaign's battle, saved
    // after the accept), wherever it is opened.
    // A network save and a peer's copy carry it too.
    int AgreedLevel() const { return m_turns.Email().AgreedLevel(); }
    // The battle read last (a plain battle file, a network save, a peer's copy) had
    // ended when it was written (its end line): it shows its ending, with no phase
    // to play.
    bool BattleReadEnded() const { return HoldsPlainBattle() && m_battle_read_ended; }
    // The play-by-e-mail passwords of side 0 and side 1 ("" none).
    const std::string& Password(int side) const { return m_turns.Email().Password(side); }
    void SetPassword(int side, const std::string& password) { m_turns.Email().SetPassword(side, password); }
    // A replay of a recording or turn log is open (running or paused).
    bool ReplayOpen() const { return m_recording.IsOpen(); }
    // The battles written whole under their names so far (see m_files_written).
    int FilesWritten() const { return m_files_written; }
    // A text from the local player for the side's password; nothing on Cancel.
    std::optional<std::string> AskKey(int kind);

    // The changed flag, which a network caller never sets.
    void SetChanged(bool changed)
    {
        if (m_state.mode != kModeCaller)
            XCWindow::SetChanged(changed);
    }
    // The control-state icon, and the turn timer restarted.
    void ModemStatus();

    // The broadcast hooks. Silent while no special mode is on; tests install a
    // recorder (null puts the window's own back).
    ModemHooks& Hooks() { return *m_hooks; }
    void SetHooks(ModemHooks* hooks) { m_hooks = hooks ? hooks : &m_sender; }
    void ModemFire(int position, HexCoor firing, Direction target_place, HexCoor target)
    {
        m_hooks->ModemFire(position, firing, target_place, target);
    }
    void ModemMove(HexCoor from, HexCoor to) { m_hooks->ModemMove(from, to); }
    void ModemMelee(HexCoor hex) { m_hooks->ModemMelee(hex); }
    void ModemMine(HexCoor hex) { m_hooks->ModemMine(hex); }
    void ModemHex(HexCoor hex) { m_hooks->ModemHex(hex); }
    void ModemHexes(const List<HexCoor>& hexes) { m_hooks->ModemHexes(hexes); }
    void ModemHexRedraw(HexCoor hex) { m_hooks->ModemHexRedraw(hex); }
    void ModemUnitCommand(HexCoor hex) { m_hooks->ModemUnitCommand(hex); }
    void ModemHexReport(const char* text, HexCoor hex) { m_hooks->ModemHexReport(text, hex); }
    void ModemRemove(HexCoor hex, const std::vector<const Item*>& units) { m_hooks->ModemRemove(hex, units); }
    void ModemObjective(HexCoor hex) { m_hooks->ModemObjective(hex); }
    void ModemArrive(const List<Units::Arrival>& arrivals) { m_hooks->ModemArrive(arrivals); }
    void ModemCapture() { m_hooks->ModemCapture(); }
    void ModemCommandReport(const char* text) { m_hooks->ModemCommandReport(text); }
    void ModemWeather() { m_hooks->ModemWeather(); }
    void ModemReinforce(int32_t entry, HexCoor hex) { m_hooks->ModemReinforce(entry, hex); }
    void ModemRelease(const List<int32_t>& indexes) { m_hooks->ModemRelease(indexes); }
    void ModemReady()
    {
        if (m_state.session_open)
            m_net.MarkDone(m_state.local_player, m_state.local_side);
        m_hooks->ModemReady();
    }
    void ModemPhase() { m_hooks->ModemPhase(); }
    void SendAll() { m_hooks->SendAll(); }

    // One message from a file or a network peer. A rejected network message is
    // dropped (the reader logged it); a rejected record ends the replay.
    MessageOutcome ProcessMessage(MessageSource source, std::string_view text);
    // See ModemNetwork::SetMessageObserver.
    using MessageObserver = ModemNetwork::MessageObserver;
    void SetMessageObserver(MessageObserver observer) { m_network.SetMessageObserver(std::move(observer)); }

    // Starting and leaving the special modes.
    virtual void OnModemServer() { m_network.OnModemServer(); }
    virtual void OnModemClient() { m_network.OnModemClient(); }
    virtual void ModemEmailStart();
    virtual void OnModemHotSeat() { m_turns.ToggleFileMode(kModeHotSeat, true); }
    virtual void StartModeSix() {}
    void OnModemScroll() { m_state.scroll_to_enemy = !m_state.scroll_to_enemy; }
    // Whether the current mode may be left; leaves it.
    virtual bool ModemOff();
    // Leaves the current mode, asking the save question first when `ask`; false
    // when it was cancelled.
    bool LeaveMode(bool ask);
    // See ModemTurns::KeepFileBattle.
    void KeepFileBattle() { m_turns.KeepFileBattle(); }
    // Leaves the mode: the session or the message log closed, mode 0.
    void StopMode();
    // The host waits for no caller's key any more: the keys queued are dropped.
    void StopWaitingForKey();
    // A caller's key has become the key of the network saves.
    virtual void SignalKey() {}
    // A caller's key has come (k). A host that waits for a key to start its battle,
    // or is trying keys on it, queues the key and tries the queue in the order the
    // keys came (TryKeys); false then: the key is not the battle's key yet.
    bool KeyArrived(const std::string& key, uint32_t sender);
    // Tries the queued keys on the battle the waiting host is to start.
    virtual void TryKeys() {}
    // A caller that took over as host before any battle came starts one of its own
    // on a caller's key.
    virtual void WaitForKeyAsNewHost() {}
    // The caller whose key did not start the waiting host's battle is told why (see
    // ModemNetwork).
    void RefuseKey(uint32_t sender, const std::string& file_name) { m_network.RefuseKey(sender, file_name); }
    void TellKeySender(uint32_t sender, KeyRefusal why, const std::string& file, const std::string& status)
    {
        m_network.TellKeySender(sender, why, file, status);
    }

    // A new scenario starts.
    virtual void ModemNew();
    // See ModemTurns::KeepTurnLogAtStart.
    void KeepTurnLogAtStart(bool keep) { m_turns.KeepTurnLogAtStart(keep); }
    // See ModemRecording::Start and ModemRecording::AskLogFile.
    virtual void ModemReplay(const char* path) { m_recording.Start(path); }
    virtual bool OpenLogFile() { return m_recording.AskLogFile(); }
    // A replay has ended (or was stopped, or in play by e-mail declined at its
    // question) and, in the e-mail modes, the turn after it has started.
    virtual void AfterReplay() {}
    // The opponent's turn in the last play-by-e-mail file read ended the battle.
    bool ReceivedTurnEndsBattle() const { return IsEmailGame() && m_turns.Email().ReceivedTurnEndsBattle(); }

    // The Commanded Units highlight (mode 15) on.
    virtual void DisplayCommanded();
    // The readers and writers of the special modes' battle files.
    virtual bool EmailRead(std::istream& in) { return m_turns.EmailRead(in); }
    virtual bool EmailWrite(std::ostream& out) { return m_turns.EmailWrite(out); }
    virtual bool ModemRead(std::istream& in);
    virtual bool ModemWrite(std::ostream& out);
    // The last network save read was refused for what it holds: the key did not
    // decipher it, or what the key gave is no battle. (A wrong key that happens to
    // give printable bytes shows only as a battle that cannot be read.)
    bool NetworkSaveRefused() const { return m_save_refused; }
    // Loads "Saves/pbemail.xxx" and starts play (a new turn when `start_turn`).
    bool EmailBattleStart(bool start_turn, bool reset_view)
    {
        return m_turns.Email().BattleStart(start_turn, reset_view);
    }
    // See ModemTurns::TurnStartedByRead.
    bool TurnStartedByRead() const { return m_turns.TurnStartedByRead(); }
    // Where the last refused play-by-e-mail or hot-seat file stopped being read
    // (0 when not its content), and how its read ended.
    int EmailFailureLine() const { return m_turns.Email().FailureLine(); }
    EmailPlay::ReadEnd EmailLastRead() const { return m_turns.Email().LastRead(); }
    // The last file read was the opponent's finished e-mail turn.
    bool EmailReadReceivedTurn() const { return m_turns.Email().ReadReceivedTurn(); }
    // Ends the battle at the opponent's bid, seen from the point side.
    void EndByBid(int side) { m_turns.EndByBid(side); }

    bool OnCommand(int id) override;
    void MenuEntries(std::vector<MenuEntry>& entries) const override;
    void OnUpdateCommand(int id, CommandState& state) override;
    void GetStatusLine(TextString& text) override;
    bool Startup() override;
    // A network caller and a running replay close without the save question.
    bool CanClose() override;
    bool AdvanceNext(bool tell) override;
    void OnTimer(int id) override;

    // See ModemNetwork::InReceivedMessage.
    bool InReceivedMessage() const { return m_network.InReceivedMessage(); }
    // This machine hosts and the side to move has no player left (nor the
    // computer to play it): its Next and its turn timer end that side's phases.
    bool HostEndsPhase();
    // Ends the phase for a player who is not there (the turn timer's end, the
    // host's Next for a side with no player): sent as such, saved without asking.
    void EndPhaseOfAbsentPlayer();
    // The side to move changed hands in the middle of its phase: this machine's
    // computer takes the rest of it up, or takes no further step of it (the A/I
    // layer's).
    virtual void MoverChangedHands() {}
    // This machine's computer is in the middle of an action, which a change of
    // hands waits for (the A/I layer's).
    virtual bool ComputerMidAction() const { return false; }

    // Where the battle stands now.
    PhasePlace PlaceNow();
    // The battle's place now and the right a question is asked under, to be kept
    // with the question.
    AskedPhase PhaseAsked(AskedRight right);
    // True when the battle still stands where the question was asked and the local
    // player still holds its right; otherwise the status line says why the answer
    // did nothing.
    bool StillInPhase(const AskedPhase& asked);
    // Whether the local player holds the right now.
    bool HoldsRight(AskedRight right);

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    // What the plain battle file being read says of its end: the agreed level (-1
    // for none) of a battle that had ended, nothing for one that had not. Taken by
    // the read's start, which every battle without it begins unended and unagreed.
    void SetReadEnd(std::optional<int> agreed_level) { m_read_end = agreed_level; }
    // The copies of the battle just read that go out before its start say whether
    // it had ended, as its file said (the ending itself is shown once it has started).
    void TellReadEndInCopies();
    // Battles are plain battle text here, however they travel: normal play and
    // recording, and the network game.
    bool HoldsPlainBattle() const { return IsNormalMode() || IsNetworkPlay(); }
    // A battle of this machine's own read (a file, a new scenario) is on the
    // engine: it takes a new number before its first copy goes out.
    void NumberOwnBattle();
    // The turn file's closing box, once the file it speaks of is on the disk.
    void FileWritten(bool saved) override;
    // See ModemTurns::TakeBattleIntoFileMode.
    void TakeBattleIntoFileMode() { m_turns.TakeBattleIntoFileMode(); }
    // The battles written whole under their names so far: a step that asked the
    // save question tells by it whether the battle was saved there.
    int m_files_written = 0;
    // The turn timer has run out on a player who is not there to answer: the boxes
    // and dialogs of the phase close.
    virtual void CloseBoxesOfPhase();
    // The phase is being ended for a player who is not there: by the turn timer,
    // here or on the machine that ran it, or by the host's Next for a side with no
    // player left.
    bool TimerEndsPhase() const { return m_state.timer_ends_phase; }

    ModeState m_state;
    PlayerLists m_players;
    // The host's wait for a caller's key to start its battle, which the network
    // session's events and the file layer's tries of the keys (TryKeys) share.
    bool m_waiting_for_key = false;
    void SetModemKey(const std::string& key) { m_reader.SetModemKey(key); }
    // The keys that came while the host waited or tried one, in the order they came.
    struct QueuedKey {
        uint32_t sender;
        std::string key;
    };
    std::deque<QueuedKey> m_queued_keys;
    // A waiting host is trying a key (its read may be inside a dialog).
    bool m_trying_keys = false;
    // See NetworkSaveRefused.
    bool m_save_refused = false;

  private:
    friend class SharedCommand;
    class Readers;

    // The battle of a network save, already deciphered, into the engine; the
    // engine is as it was when the battle cannot be read.
    virtual bool ReadSavedBattle(const std::string& text);

    // Declared first: the sender and the turns write its log (its replay only keeps
    // the reader declared below).
    ModemRecording m_recording;
    std::unique_ptr<Readers> m_readers;
    MessageSender m_sender;
    MessageReader m_reader;
    ModemTurns m_turns;
    NetSession m_net;
    // Declared after the network game, which holds its link: it is destroyed first.
    ModemNetwork m_network;
    ModemHooks* m_hooks = &m_sender;
    QTimer* m_turn_timer = nullptr;
    std::unique_ptr<SharedCommand> m_shared;
    // The number the battle read last takes at its start: the one a peer's copy came
    // with (a copy of the battle that stood here carries its number), or the one
    // NumberOwnBattle drew for a read of this machine's own. None: a read of this
    // machine's own, which draws one at its start.
    std::optional<uint64_t> m_read_number;
    // See SetReadEnd and BattleReadEnded.
    std::optional<int> m_read_end;
    bool m_battle_read_ended = false;
};
