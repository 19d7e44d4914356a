#pragma once

#include "multiplayer/EmailPlay.h"

#include <array>
#include <iosfwd>
#include <memory>
#include <string>

class ModemHooks;
class ModemMenu;
struct ModeState;

// Play by e-mail and two-player hot-seat: entering and leaving the modes, the
// battle file of a turn read and written, the turn started after the opponent's
// replay, and the termination bids. It holds the e-mail game (its turn log, its
// passwords and bids), what a turn asks of the window, and what the modes keep of
// the battle they took over. It works the window through the Modes menu's own
// operations.
class ModemTurns
{
  public:
    ModemTurns(ModemMenu& window, ModeState& state, ModemHooks& hooks, MessageLogFile& log,
               std::string saves_folder);
    ~ModemTurns();
    ModemTurns(const ModemTurns&) = delete;
    ModemTurns& operator=(const ModemTurns&) = delete;

    // The e-mail game: its turn log, passwords, bids and agreed ending.
    EmailPlay& Email() { return m_email; }
    const EmailPlay& Email() const { return m_email; }

    // Play by e-mail or hot-seat, from its menu item: off after the save question when
    // it is on, else on once any other mode is off (`ask`: the save question is asked).
    // True when the mode was started.
    bool ToggleFileMode(int mode, bool ask);
    // A file mode on, with a new empty turn log, the local side the first.
    bool StartFileMode(int mode);
    // Play by E-Mail or Two-Player Hot-Seat chosen from the Modes menu.
    void FileModeChosen(int mode);
    // The battle on screen goes on in the file mode just entered (or at a hot-seat
    // hand-over, with the next player): the player of the side to move plays it.
    void TakeBattleIntoFileMode();
    // The next start of play by e-mail or hot-seat keeps the turn log on the disk
    // instead of beginning it anew: a battle file read right after the start takes
    // its own log, and one refused leaves the log of the turn on screen as it was.
    void KeepTurnLogAtStart(bool keep) { m_keep_turn_log = keep; }
    // The battle as its file was just read: a mode chosen from the Modes menu
    // before anything is done to it asks nothing (see UnchangedSinceFile).
    void KeepFileBattle();
    // The battle on screen is the one its file was read as: the changed flag may be
    // set all the same (a turn the read started, a hex looked at).
    bool UnchangedSinceFile();

    // The readers and writers of the e-mail modes' battle files.
    bool EmailRead(std::istream& in);
    bool EmailWrite(std::ostream& out);
    // The turn file's closing box, once the file it speaks of is on the disk.
    void FileWritten(bool saved);
    // The last battle file read started a new turn (which marked the battle changed).
    bool TurnStartedByRead() const { return m_turn_started; }

    // The termination bids of the Modes menu.
    void OnModemBid();
    void OnModemRespond();
    // Ends the battle at the opponent's bid, seen from the point side.
    void EndByBid(int side);
    // Why no bid may be placed (or, with `respond`, answered) any more: the battle
    // has ended, or an accepted bid has fixed its end; nullptr while bids are open.
    const char* BidsClosed(bool respond) const;

  private:
    class Host;
    // See TakeBattleIntoFileMode and GiveBackFogIfUnplayed.
    void GiveBackFogIfUnplayed();
    void TellHotSeatOff();
    // A new turn from the battle file on screen, before its phase starts.
    void ShowStartedTurn(bool reset_view);

    ModemMenu& m_window;
    ModeState& m_state;
    // What a play-by-e-mail turn asks of the window.
    std::unique_ptr<EmailHost> m_host;
    EmailPlay m_email;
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
    // What the player is told of the play-by-e-mail file being written, once it
    // has replaced the old file: a player mails the file when told it is ready.
    enum class WrittenNotice { None, GameEnded, ReadyToMail, CampaignReady };
    WrittenNotice m_written_notice = WrittenNotice::None;
    // The disk path of the file the last turn of an ended e-mail battle is being
    // written to (see EmailWrite), taken once it has replaced the old file.
    std::string m_writing_last_turn;
};
