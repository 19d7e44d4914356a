#pragma once

#include "foundation/List.h"
#include "model/Direction.h"
#include "multiplayer/CommandRights.h"
#include "multiplayer/EmailFile.h"
#include "multiplayer/EmailPlay.h"
#include "multiplayer/MessageReader.h"
#include "multiplayer/MessageSender.h"
#include "multiplayer/ModeState.h"
#include "multiplayer/ModemHooks.h"
#include "multiplayer/NetSession.h"
#include "multiplayer/Players.h"
#include "multiplayer/ReplayStepper.h"
#include "platform/XCPeerDP.h"
#include "shell/OptionsMenu.h"

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <utility>

class AutoScrollPause;
class SharedCommand;
class XCPeerLink;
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
// hooks.
class ModemMenu : public OptionsMenu
{
  public:
    ModemMenu(bool campaign, int campaign_number);
    ~ModemMenu() override;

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
    // The open network session, or null.
    XCPeerDP* Session() const { return m_session.get(); }
    // Where sessions listen and how long they wait (tests bind 127.0.0.1 and shorten them).
    void SetPeerOptions(const PeerOptions& options) { m_peer_options = options; }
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
    bool EncipheredHeader() const { return m_email.Enciphered(); }
    void SetEncipheredHeader(bool enciphered) { m_email.SetEnciphered(enciphered); }
    // Termination bids, -1 for none.
    int OwnBid() const { return m_email.OwnBid(); }
    int OpponentBid() const { return m_email.OpponentBid(); }
    void SetBids(int own, int opponent) { m_email.SetBids(own, opponent); }
    // The result level (0-4, seen from side 0) the players agreed on by an accepted
    // bid in play by e-mail or a campaign battle, -1 for none: the battle ends at it.
    // A plain battle file read carries it in its end line (a campaign's battle, saved
    // after the accept), wherever it is opened.
    // A network save and a peer's copy carry it too.
    int AgreedLevel() const { return m_email.AgreedLevel(); }
    // The battle read last (a plain battle file, a network save, a peer's copy) had
    // ended when it was written (its end line): it shows its ending, with no phase
    // to play.
    bool BattleReadEnded() const { return HoldsPlainBattle() && m_battle_read_ended; }
    // The play-by-e-mail passwords of side 0 and side 1 ("" none).
    const std::string& Password(int side) const { return m_email.Password(side); }
    void SetPassword(int side, const std::string& password) { m_email.SetPassword(side, password); }
    bool ShowReplayReports() const { return m_show_replay_reports; }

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
    // Sees every message from a peer once it has been taken or dropped (test runs).
    using MessageObserver = std::function<void(uint32_t sender, std::string_view text, const MessageOutcome& outcome)>;
    void SetMessageObserver(MessageObserver observer) { m_message_observer = std::move(observer); }
    // Continues a replay after a message: nothing in network play or without a
    // replay; otherwise timer 5 is set to ms.
    void ArmReplayTimer(uint32_t ms);

    // Starting and leaving the special modes.
    virtual void OnModemServer();
    virtual void OnModemClient();
    virtual void ModemEmailStart();
    virtual void OnModemHotSeat();
    virtual void StartModeSix() {}
    void OnModemEmail();
    void OnModemRecord();
    void OnModemRestart();
    void OnModemBid();
    void OnModemRespond();
    void OnModemScroll() { m_state.scroll_to_enemy = !m_state.scroll_to_enemy; }
    void OnModemKey();
    void OnModemResync();
    // The session's four notifications: one queue entry each.
    void OnModemData();
    void NewPlayer();
    void NewHost();
    // The port a new host takes callers at, when it is not the battle's: " (callers
    // join at port N)"; else empty.
    std::string CallersPortNote() const;
    void LostPlayer();
    // The session split: another host kept players of its own.
    void SessionSplit();
    // One of this player's chat lines reached nobody.
    void ChatUndelivered();
    // Whether the current mode may be left; leaves it.
    virtual bool ModemOff();
    // Leaves the current mode, asking the save question first when `ask`; false
    // when it was cancelled.
    bool LeaveMode(bool ask);
    // The battle as its file was just read: a mode chosen from the Modes menu
    // before anything is done to it asks nothing (see UnchangedSinceFile).
    void KeepFileBattle();
    // The battle on screen is the one its file was read as: the changed flag may be
    // set all the same (a turn the read started, a hex looked at).
    bool UnchangedSinceFile();
    // Leaves the mode: the session or the message log closed, mode 0.
    void StopMode();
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
    // The waiting host's battle did not open with the key `sender` sent: that
    // caller is told (K) and asked again; the host's status line says so.
    void RefuseKey(uint32_t sender, const std::string& file_name);
    // The key `sender` sent did not start the waiting host's battle: the caller is
    // told why (K: NotOpened, or why no key of its could start the battle now, with
    // the battle `file` where one is meant), and the host's status line says "The
    // encryption key of <the caller> " and `status`.
    void TellKeySender(uint32_t sender, KeyRefusal why, const std::string& file, const std::string& status);

    // A new scenario starts.
    virtual void ModemNew();
    // The next start of play by e-mail or hot-seat keeps the turn log on the disk
    // instead of beginning it anew: a battle file read right after the start takes
    // its own log, and one refused leaves the log of the turn on screen as it was.
    void KeepTurnLogAtStart(bool keep) { m_keep_turn_log = keep; }
    // Starts the replay of a recording or a turn log.
    virtual void ModemReplay(const char* path);
    // One replay step (timer 5).
    void ReplayTimeout();
    // Escape during a replay: pauses it, or in the e-mail modes starts the turn.
    void StopReplayByKey();
    // A replay has ended (or was stopped, or in play by e-mail declined at its
    // question) and, in the e-mail modes, the turn after it has started.
    virtual void AfterReplay() {}
    // The opponent's turn in the last play-by-e-mail file read ended the battle.
    bool ReceivedTurnEndsBattle() const { return IsEmailGame() && m_email.ReceivedTurnEndsBattle(); }

    // The Commanded Units highlight (mode 15) on.
    virtual void DisplayCommanded();
    // The readers and writers of the special modes' battle files.
    virtual bool EmailRead(std::istream& in);
    virtual bool EmailWrite(std::ostream& out);
    virtual bool ModemRead(std::istream& in);
    virtual bool ModemWrite(std::ostream& out);
    // The last network save read was refused for what it holds: the key did not
    // decipher it, or what the key gave is no battle. (A wrong key that happens to
    // give printable bytes shows only as a battle that cannot be read.)
    bool NetworkSaveRefused() const { return m_save_refused; }
    // Loads "Saves/pbemail.xxx" and starts play (a new turn when `start_turn`).
    bool EmailBattleStart(bool start_turn, bool reset_view);
    // The last battle file read started a new turn (which marked the battle changed).
    bool TurnStartedByRead() const { return m_turn_started; }
    // Where the last refused play-by-e-mail or hot-seat file stopped being read
    // (0 when not its content), and how its read ended.
    int EmailFailureLine() const { return m_email.FailureLine(); }
    EmailPlay::ReadEnd EmailLastRead() const { return m_email.LastRead(); }
    // The last file read was the opponent's finished e-mail turn.
    bool EmailReadReceivedTurn() const { return m_email.ReadReceivedTurn(); }
    // Ends the battle at the opponent's bid, seen from the point side.
    void EndByBid(int side);
    // Why no bid may be placed (or, with `respond`, answered) any more: the battle
    // has ended, or an accepted bid has fixed its end; nullptr while bids are open.
    const char* BidsClosed(bool respond) const;

    bool OnCommand(int id) override;
    void MenuEntries(std::vector<MenuEntry>& entries) const override;
    void OnUpdateCommand(int id, CommandState& state) override;
    void GetStatusLine(TextString& text) override;
    bool Startup() override;
    // A network caller and a running replay close without the save question.
    bool CanClose() override;
    bool AdvanceNext(bool tell) override;
    void OnTimer(int id) override;

    // A message of another player, or another event of the session (a player
    // joined or left, the host moved), is being handled now.
    bool InReceivedMessage() const { return m_in_message; }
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
    // The battle on screen goes on in the file mode just entered (or at a hot-seat
    // hand-over, with the next player): the player of the side to move plays it.
    void TakeBattleIntoFileMode();
    // The battles written whole under their names so far: a step that asked the
    // save question tells by it whether the battle was saved there.
    int m_files_written = 0;
    // Opens the turn log or recording (a new file unless `append`); false when it
    // could not be opened.
    bool OpenMessageLog(const std::string& path, bool append);
    void CloseMessageLog();
    // Asks for the recording file and opens it as the message log.
    virtual bool OpenLogFile();
    // The turn timer has run out on a player who is not there to answer: the boxes
    // and dialogs of the phase close.
    virtual void CloseBoxesOfPhase();
    // The phase is being ended for a player who is not there: by the turn timer,
    // here or on the machine that ran it, or by the host's Next for a side with no
    // player left.
    bool TimerEndsPhase() const { return m_state.timer_ends_phase; }

    ModeState m_state;
    PlayerLists m_players;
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
    class Host;
    // The refusal of every special mode in a campaign battle.
    static constexpr const char* kCampaignRefusal = "Special mode cannot be invoked during campaign battle";
    // What a play-by-e-mail turn asks of the window.
    std::unique_ptr<EmailHost> MakeEmailHost();
    void EndReplay();
    // The own turn after the opponent's replay, in play by e-mail and hot-seat.
    void StartTurnAfterReplay();
    bool ToggleFileMode(int mode, bool ask);
    // See TakeBattleIntoFileMode and GiveBackFogIfUnplayed.
    void GiveBackFogIfUnplayed();
    void TellHotSeatOff();
    // The battle as the engine writes it.
    static std::string BattleText(const GameEngine& engine);
    bool StartFileMode(int mode);
    void FileModeChosen(int mode);
    // A new turn from the battle file on screen, before its phase starts.
    void ShowStartedTurn(bool reset_view);
    // A text from the local player for the side's password; nothing on Cancel.
    std::optional<std::string> AskKey(int kind);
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
    void CloseSession();
    bool NetworkModeWanted(int mode);
    std::optional<std::string> AskPlayerName(const char* default_name, bool& same_side);
    void EnterNetworkMode(int mode, int local_side);
    // The message being read only waits for the player's answer to a box.
    bool WaitsForAnswerOnly() const;
    // The box reader's look: the events queued meanwhile are told while every run
    // begun inside the event being handled waits for an answer.
    void ReadUnderBoxes();
    void ReadNextMessage();
    void HandleSessionEvent(const std::function<void()>& handle);

    // The battle of a network save, already deciphered, into the engine; the
    // engine is as it was when the battle cannot be read.
    virtual bool ReadSavedBattle(const std::string& text);

    MessageLogFile m_log_file;
    std::unique_ptr<Readers> m_readers;
    std::unique_ptr<EmailHost> m_host;
    MessageSender m_sender;
    MessageReader m_reader;
    ReplayStepper m_replay;
    EmailPlay m_email;
    NetSession m_net;
    PeerOptions m_peer_options;
    std::unique_ptr<XCPeerDP> m_session;
    std::unique_ptr<XCPeerLink> m_link;
    bool m_in_message = false;
    // The runs of events (all, and those waiting for an answer) when the message
    // being read began.
    std::pair<int, int> m_runs_at_read{0, 0};
    ModemHooks* m_hooks = &m_sender;
    bool m_show_replay_reports = true;
    bool m_report_delay_cleared = false;
    QTimer* m_replay_timer = nullptr;
    QTimer* m_turn_timer = nullptr;
    // A caller's wait for the host's copy it asked for (MessageReader::CopyWaitOver).
    QTimer* m_copy_wait = nullptr;
    // Tells the session's later events while an event's box waits for its answer.
    QTimer* m_box_reader = nullptr;
    std::unique_ptr<SharedCommand> m_shared;
    MessageObserver m_message_observer;
    // A copy of the battle from a peer kept the players' assignments: the next
    // start does not hand the sides back to their Commanders.
    bool m_keep_assignments = false;
    // The number the battle read last takes at its start: the one a peer's copy came
    // with (a copy of the battle that stood here carries its number), or the one
    // NumberOwnBattle drew for a read of this machine's own. None: a read of this
    // machine's own, which draws one at its start.
    std::optional<uint64_t> m_read_number;
    // A peer's copy of the battle on screen (a resync) was read: its start leaves
    // the map where this machine's player has it.
    bool m_keep_view = false;
    bool m_turn_started = false;
    // See KeepTurnLogAtStart.
    bool m_keep_turn_log = false;
    // See KeepFileBattle ("" none).
    std::string m_file_battle;
    // The fog of war of the battle before a file mode took it over, and the battle
    // as the mode took it ("" none).
    struct FogBeforeMode {
        std::array<bool, 2> fog{false, false};
        std::string taken;
    };
    FogBeforeMode m_fog_before_mode;
    // See SetReadEnd and BattleReadEnded.
    std::optional<int> m_read_end;
    bool m_battle_read_ended = false;
    // What the player is told of the play-by-e-mail file being written, once it
    // has replaced the old file: a player mails the file when told it is ready.
    enum class WrittenNotice { None, GameEnded, ReadyToMail, CampaignReady };
    WrittenNotice m_written_notice = WrittenNotice::None;
    // The disk path of the file the last turn of an ended e-mail battle is being
    // written to (see EmailWrite), taken once it has replaced the old file.
    std::string m_writing_last_turn;
};
