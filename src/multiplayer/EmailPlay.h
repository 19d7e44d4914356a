#pragma once

#include "multiplayer/EmailFile.h"
#include "multiplayer/MessageSender.h"
#include "multiplayer/ModeState.h"

#include <iosfwd>
#include <memory>
#include <optional>
#include <string>

class Control;

// The message log of the file modes: the turn log of play by e-mail and
// hot-seat, or a recording. Opened without following links; flushed after each
// record by PutRecord.
class MessageLogFile : public MessageTransport
{
  public:
    bool Open(const std::string& path, bool append);
    // False when the log was in a failed state.
    bool Close();
    bool IsOpen() const { return m_log != nullptr; }
    std::ostream* MessageLog() override { return m_log.get(); }
    // Network messages go to the session's transport, when one is set.
    void SetNetwork(MessageTransport* network) { m_network = network; }
    void PutData(const std::string& text, uint32_t player) override
    {
        if (m_network)
            m_network->PutData(text, player);
    }

  private:
    std::unique_ptr<std::ostream> m_log;
    MessageTransport* m_network = nullptr;
};

// What a play-by-e-mail turn asks of the window around it.
class EmailHost
{
  public:
    virtual ~EmailHost() = default;
    // The password of the side typed by the player; nothing on Cancel.
    virtual std::optional<std::string> AskPassword(int /*side*/) { return std::nullopt; }
    virtual void Box(const std::string& /*text*/, const std::string& /*title*/) {}
    // The file was taken: the battle on screen is the old one, shown no more
    // before the new turn or the replay shows the battle read.
    virtual void HideBattle() {}
    // The turn cannot start: the battle left on screen shows again, before the error.
    virtual void ShowBattle() {}
    // "Do you want to see the ... battle replay?": 'y', 'n' or 'c' (Cancel).
    virtual char ReplayQuestion(const std::string& /*text*/) { return 'n'; }
    // Replays the turn log; when the replay ends the window starts the turn.
    virtual void StartReplay(const std::string& /*path*/) {}
    virtual void Reset() {}
    // After the battle was read: the window's start; false stops.
    virtual bool Startup() { return true; }
    // A new turn read anew from the file: the view redrawn, or started again at
    // the centre of the forces when `reset_view`; the caption set.
    virtual void ShowTurn(bool /*reset_view*/) {}
    // The new turn's first phase on this machine.
    virtual void NewPhase() {}
    virtual void StartMusic() {}
    virtual bool IsCampaign() { return false; }
    // Cancel at the replay question in a campaign battle.
    virtual void CloseWindow() {}
    // The setting "encrypt".
    virtual bool EncryptSetting() { return false; }
    virtual void Beep() {}
};

// Play by e-mail and hot-seat: writing the battle file after a turn, reading the
// opponent's file, and starting the own turn from it. The scratch files lie in
// the given folder ("Saves").
class EmailPlay
{
  public:
    EmailPlay(ModeState& state, Control& engine, ModemHooks& hooks, MessageLogFile& log, EmailHost& host,
              std::string saves_folder);

    std::string TurnLogPath() const { return m_folder + "/pbemail.yyy"; }
    std::string BattlePath() const { return m_folder + "/pbemail.xxx"; }

    // The turn log closed, deleted and made again empty.
    bool RestartLog();
    // The turn log on the disk kept and opened for records to follow it.
    bool ReopenLog();
    bool IsEncrypted() const;
    // Writes the file; a battle that has ended (the process-wide game-over flag)
    // is written as ended, and one whose end is agreed or reached with no bids.
    // Without `with_turn` its replay section holds no turn, only the battle as it
    // stands (one whole-battle record), and the turn log is left as it is: a copy
    // of an ended battle, which opens ended with nothing to replay.
    bool Write(std::ostream& out, bool with_turn = true);
    // Reads the whole file first; a bad file changes nothing. A battle that ended
    // before its file was written opens ended: nothing is replayed or played.
    bool Read(std::istream& in);
    // Reads the battle scratch file; a turn saved in the middle goes on through the
    // window's start, a new turn starts through its phase start alone.
    bool BattleStart(bool start_turn, bool reset_view);

    const std::string& Password(int side) const { return m_passwords[side == 1 ? 1 : 0]; }
    void SetPassword(int side, std::string password) { m_passwords[side == 1 ? 1 : 0] = std::move(password); }
    void ClearPasswords();
    bool Enciphered() const { return m_enciphered; }
    void SetEnciphered(bool on) { m_enciphered = on; }
    int OwnBid() const { return m_own_bid; }
    int OpponentBid() const { return m_opponent_bid; }
    void SetBids(int own, int opponent)
    {
        m_own_bid = own;
        m_opponent_bid = opponent;
    }
    // The result level (0-4, seen from side 0) that an accepted bid fixed, -1 for
    // none. It travels in every file written afterwards, so that both machines end
    // the battle at it.
    int AgreedLevel() const { return m_state.agreed_level; }
    void SetAgreedLevel(int level) { m_state.agreed_level = level; }
    // Why the last read or write failed.
    const std::string& Failure() const { return m_failure; }
    // The line of the file (counted from 1) where the last refused read stopped,
    // 0 when the refusal was not the file's content.
    int FailureLine() const { return m_failure_line; }

    // How the last read ended.
    enum class ReadEnd {
        Taken,    // the file was taken and its turn goes on or starts
        Declined, // Cancel at the replay question: nothing was taken
        Damaged,  // the file cannot be read (FailureLine says where)
        Played,   // its turn was started on this machine before
        Password, // a wrong key of its side was typed
        NoKey,    // the Key Dialog for its side was cancelled
        Failed,   // the scratch files could not be written
    };
    ReadEnd LastRead() const { return m_read_end; }
    // The last read was refused because its turn was started here already.
    bool RefusedAsPlayed() const { return m_read_end == ReadEnd::Played; }
    // The last file read was the opponent's finished turn in play by e-mail: its
    // own turn is played from the battle it holds, never saved back into it.
    bool ReadReceivedTurn() const { return m_read_received_turn; }
    // The battle read ends on this machine: the received turn's last phase message
    // found no phase left, or the battle had ended before the file was written.
    bool ReceivedTurnEndsBattle() const { return m_received_turn_ends_battle; }
    // The record of the received turns started on this machine: one digest a line.
    std::string PlayedPath() const { return m_folder + "/pbemail.played"; }
    // The file (its disk path) the turn log's turn was sent in once the battle had
    // ended, "" while none was: the window keeps it, and every file taken and every
    // new turn log forgets it.
    const std::string& SentLastTurn() const { return m_sent_last_turn; }
    // The turn log was begun anew after the battle had ended (the mode left and
    // entered again on the ended battle): it holds no turn, and a file written from
    // it is a copy of the ended battle, never the last turn to send.
    bool LogBegunAfterEnd() const { return m_log_begun_after_end; }
    void SetSentLastTurn(std::string path) { m_sent_last_turn = std::move(path); }

  private:
    bool Fail(const std::string& why);
    bool FailAt(const std::string& why, int line);
    // The turn log run on a copy of the battle as its replay will run it; `ended`
    // tells whether it ended the battle.
    bool CheckReplay(Control& scratch, const EmailFileData& data, bool& ended);
    // The digest that names a received turn: its battle line, battle and turn log.
    static std::string TurnDigest(const EmailFileData& data);
    // The turn of this digest was started on this machine.
    bool WasPlayed(const std::string& digest) const;
    void RecordPlayed(const std::string& digest);
    // Whether the file would be enciphered by this machine's rules, and the key
    // of its side, when it has one, given.
    bool IsEncryptedFile(bool enciphered) const;
    // Taken when the key of `side` is not needed or was typed right, else why not.
    ReadEnd Verify(const EmailFileData& data, int side);
    void AskPassword();
    // The file's battle, turn log and values become this machine's, played at
    // `local_side`; its bids only while `bids_open`.
    bool Take(const EmailFileData& data, int local_side, bool bids_open);
    // The start of a read: no failure, nothing taken.
    void ClearReadResult();
    // The whole file parsed, its battle read and its turn log run on a scratch copy;
    // `ends_battle` tells whether that turn log ends the battle.
    bool ParseWhole(std::istream& in, EmailFileData& data, bool& ends_battle);
    // The file may be taken at `side`: its turn (`digest`, "" for none to check)
    // was not played here before, and the side's key, if it has one, was typed,
    // unless the turn `ends_battle`.
    bool Admitted(const EmailFileData& data, int side, const std::string& digest, bool ends_battle);
    // After the file was taken: the hot-seat greeting, then a turn saved in its
    // middle goes on, and a finished turn is replayed or starts, as `answer` (the
    // replay question's, 0 when not asked yet) says.
    void StartTaken(int replay_flag, char answer, const std::string& question);
    // Reads a file whose battle had ended when it was written.
    bool OpenEnded(const EmailFileData& data);
    // The battle scratch file into the engine; a bad one changes nothing.
    bool LoadBattle();

    ModeState& m_state;
    Control& m_engine;
    ModemHooks& m_hooks;
    MessageLogFile& m_log;
    EmailHost& m_host;
    std::string m_folder;
    std::string m_passwords[2];
    bool m_enciphered = false;
    int m_own_bid = -1;
    int m_opponent_bid = -1;
    std::string m_failure;
    int m_failure_line = 0;
    ReadEnd m_read_end = ReadEnd::Taken;
    bool m_read_received_turn = false;
    bool m_received_turn_ends_battle = false;
    // The received turn read last, recorded as played when its turn starts.
    std::string m_unplayed_digest;
    std::string m_sent_last_turn;
    bool m_log_begun_after_end = false;
};
