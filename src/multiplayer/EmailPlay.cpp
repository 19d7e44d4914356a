#include "multiplayer/EmailPlay.h"

#include "ai/Control.h"
#include "foundation/BufferEncryption.h"
#include "foundation/CountingStreamBuffer.h"
#include "foundation/Logging.h"
#include "foundation/Random.h"
#include "foundation/ReadError.h"
#include "model/Misc.h"
#include "multiplayer/HeadlessWindow.h"
#include "multiplayer/MessageReader.h"
#include "multiplayer/ReplayStepper.h"
#include "multiplayer/ScratchFile.h"

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <utility>

bool MessageLogFile::Open(const std::string& path, bool append)
{
    Close();
    m_log = OpenScratchFile(path, append);
    return m_log != nullptr;
}

bool MessageLogFile::Close()
{
    if (!m_log)
        return true;
    m_log->flush();
    const bool ok = m_log->good();
    m_log.reset();
    return ok;
}

EmailPlay::EmailPlay(ModeState& state, Control& engine, ModemHooks& hooks, MessageLogFile& log, EmailHost& host,
                     std::string saves_folder)
    : m_state(state), m_engine(engine), m_hooks(hooks), m_log(log), m_host(host), m_folder(std::move(saves_folder))
{
}

bool EmailPlay::Fail(const std::string& why)
{
    m_failure = why;
    return false;
}

void EmailPlay::ClearPasswords()
{
    m_passwords[0].clear();
    m_passwords[1].clear();
}

bool EmailPlay::RestartLog()
{
    m_sent_last_turn.clear();
    m_log_begun_after_end = _game_over;
    m_log.Close();
    std::remove(TurnLogPath().c_str());
    if (m_log.Open(TurnLogPath(), false))
        return true;
    logit(LOG_ERRORS, true, LOG_ERROR, 900, __FILE__, __LINE__, "EmailPlay::RestartLog",
          "Error opening log file: %s", "Saves/pbemail.yyy");
    return false;
}

bool EmailPlay::ReopenLog()
{
    if (m_log.Open(TurnLogPath(), true))
        return true;
    logit(LOG_ERRORS, true, LOG_ERROR, 900, __FILE__, __LINE__, "EmailPlay::ReopenLog",
          "Error opening log file: %s", "Saves/pbemail.yyy");
    return false;
}

// Hot-seat files are never enciphered, nor are those of a campaign battle.
bool EmailPlay::IsEncrypted() const
{
    return IsEncryptedFile(m_enciphered);
}

bool EmailPlay::IsEncryptedFile(bool enciphered) const
{
    return m_state.mode == kModeEmail && (m_host.EncryptSetting() || enciphered) && !m_host.IsCampaign();
}

void EmailPlay::AskPassword()
{
    const int side = m_state.local_side == 1 ? 1 : 0;
    if (!m_passwords[side].empty())
        return;
    if (std::optional<std::string> key = m_host.AskPassword(side))
        m_passwords[side] = *key;
}

// The key of the side the file is taken at, when that side has one, is asked for
// before anything of the file is taken.
EmailPlay::ReadEnd EmailPlay::Verify(const EmailFileData& data, int side)
{
    const std::string& password = data.passwords[side == 1 ? 1 : 0];
    if (!IsEncryptedFile(data.enciphered) || password.empty())
        return ReadEnd::Taken;
    const std::optional<std::string> key = m_host.AskPassword(side);
    if (!key)
        return ReadEnd::NoKey;
    return *key == password ? ReadEnd::Taken : ReadEnd::Password;
}

bool EmailPlay::Write(std::ostream& out, bool with_turn)
{
    m_failure.clear();
    const bool ended = _game_over;
    const bool enciphered = IsEncrypted();
    // A key keeps a side's turns its own: a battle that has ended has none left, and
    // its files ask for none.
    if (enciphered && !ended)
        AskPassword();
    const bool local = IsLocalControl(m_state, m_engine) || IsEmailAutoFire(m_state, m_engine);
    // A battle whose end is agreed or reached carries no bid any more.
    const bool bids_open = m_state.agreed_level == -1 && !ended;
    const int own = bids_open ? m_own_bid : -1;
    const int opponent = bids_open ? m_opponent_bid : -1;
    // A finished turn carries both bids to the reader: the writer's as the reader's
    // opponent's, and the opponent's bid (the reader's own) back to its bidder, so
    // that a bid declined (left standing) may still be accepted a file later.
    const EmailBattleLine line =
        local ? EmailBattleLine{0, m_state.local_side, opponent, own, m_state.agreed_level, ended}
              : EmailBattleLine{1, OtherSide(m_state.local_side), own, opponent, m_state.agreed_level, ended};
    std::ostringstream battle;
    m_engine.Write(battle);
    if (!with_turn) {
        std::ostringstream record;
        PutRecord(record, message_text::Battle(m_engine, m_state.local_side, m_state.battle, 0, BattleEnd(m_state)));
        if (!WriteEmailFile(out, enciphered, m_passwords, line, battle.str(), record.str())) {
            logit(LOG_ERRORS, true, LOG_ERROR, 1000, __FILE__, __LINE__, "EmailPlay::Write",
                  "%s file data write error", "e-mail");
            return Fail("the file could not be written");
        }
        return true;
    }
    if (!m_log.Close())
        return Fail("the turn log could not be written");
    std::string turn_log;
    if (!ReadScratchFile(TurnLogPath(), turn_log)) {
        logit(LOG_ERRORS, true, LOG_ERROR, 102, __FILE__, __LINE__, "EmailPlay::Write", "%s file open error",
              "Saves/pbemail.yyy");
        return Fail("the turn log could not be read");
    }
    const bool ok = WriteEmailFile(out, enciphered, m_passwords, line, battle.str(), turn_log);
    if (!m_log.Open(TurnLogPath(), true)) {
        logit(LOG_ERRORS, true, LOG_ERROR, 102, __FILE__, __LINE__, "EmailPlay::Write", "%s file open error",
              "Saves/pbemail.yyy");
        return Fail("the turn log could not be opened again");
    }
    if (!ok) {
        logit(LOG_ERRORS, true, LOG_ERROR, 1000, __FILE__, __LINE__, "EmailPlay::Write", "%s file data write error",
              "e-mail");
        return Fail("the file could not be written");
    }
    return true;
}

bool EmailPlay::FailAt(const std::string& why, int line)
{
    m_failure_line = line;
    return Fail(why);
}

bool EmailPlay::CheckReplay(Control& scratch, const EmailFileData& data, bool& ended)
{
    ModeState state = m_state;
    // The log is replayed by the player whose turn follows it: the reader of a
    // finished turn, the opponent of the writer of a turn saved in its middle.
    state.local_side = data.line.replay_flag == 1 ? data.line.side : OtherSide(data.line.side);
    state.turn_completed = false;
    state.replaying = true;
    HeadlessWindow window(scratch);
    MessageReader reader(state, scratch, window);
    // The trial leaves no trace: the draws and the replay flag are as they were.
    const uint32_t seed = GlobalRandomSC().Seed();
    const uint32_t twister_seed = GlobalRandomMTW().Seed();
    const bool in_replay = std::exchange(_in_replay, true);
    std::istringstream in(data.replay);
    int line = data.replay_line;
    bool ok = true;
    std::string text;
    for (;;) {
        const RecordRead read = ReadRecord(in, text);
        if (read == RecordRead::End || (read == RecordRead::Record && text.empty()))
            break;
        if (read == RecordRead::TooLong) {
            ok = FailAt("a replay record is too long", line);
            break;
        }
        const MessageOutcome outcome = reader.ProcessMessage(MessageSource::File(), text);
        if (!outcome.ok) {
            int at = line;
            // A whole battle names the line inside it where reading stopped.
            const size_t first = text.find('\n');
            if (text[0] == 's' && first != std::string::npos) {
                std::istringstream battle(text.substr(first + 1));
                CountingStreamBuffer counting(battle.rdbuf());
                std::istream counted(&counting);
                Control probe;
                ClearReadError();
                if (!probe.Read(counted, false))
                    at = line + static_cast<int>(counting.ReportLine());
                ClearReadError();
            }
            ok = FailAt("the replay cannot be read: " + outcome.reason, at);
            break;
        }
        line += static_cast<int>(std::count(text.begin(), text.end(), '\n')) + 1;
    }
    _in_replay = in_replay;
    GlobalRandomSC().SetSeed(seed);
    GlobalRandomMTW().SetSeed(twister_seed);
    ended = ok && window.Ended();
    return ok;
}

std::string EmailPlay::TurnDigest(const EmailFileData& data)
{
    return Sha256Hex(std::to_string(data.line.replay_flag) + ' ' + std::to_string(data.line.side) + '\n' +
                     data.battle + kPemMiddle + '\n' + data.replay);
}

bool EmailPlay::WasPlayed(const std::string& digest) const
{
    std::string record;
    if (digest.empty() || !ReadScratchFile(PlayedPath(), record))
        return false;
    std::istringstream lines(record);
    std::string line;
    while (std::getline(lines, line))
        if (line == digest)
            return true;
    return false;
}

void EmailPlay::RecordPlayed(const std::string& digest)
{
    if (digest.empty() || WasPlayed(digest))
        return;
    std::unique_ptr<std::ostream> record = OpenScratchFile(PlayedPath(), true);
    if (record)
        *record << digest << '\n' << std::flush;
    if (!record || !record->good())
        logit(LOG_ERRORS, false, LOG_ERROR, 102, __FILE__, __LINE__, "EmailPlay::RecordPlayed",
              "%s file open error", "Saves/pbemail.played");
}

bool EmailPlay::Take(const EmailFileData& data, int local_side, bool bids_open)
{
    m_enciphered = data.enciphered;
    m_passwords[0] = data.passwords[0];
    m_passwords[1] = data.passwords[1];
    m_state.turn_completed = false;
    // Once the battle's end is agreed or reached the bids are over: a bid that a
    // file still carries is neither announced nor offered for an answer.
    m_opponent_bid = bids_open ? data.line.bid_a : -1;
    m_own_bid = bids_open ? data.line.bid_b : -1;
    m_state.agreed_level = data.line.agreed;
    m_state.local_side = local_side;
    m_sent_last_turn.clear();
    m_log_begun_after_end = false;
    m_log.Close();
    if (!WriteScratchFile(BattlePath(), data.battle)) {
        logit(LOG_ERRORS, true, LOG_ERROR, 102, __FILE__, __LINE__, "EmailPlay::Read", "%s file open error",
              "Saves/pbemail.xxx");
        return Fail("the battle scratch file could not be written");
    }
    std::remove(TurnLogPath().c_str());
    if (!WriteScratchFile(TurnLogPath(), data.replay)) {
        logit(LOG_ERRORS, true, LOG_ERROR, 102, __FILE__, __LINE__, "EmailPlay::Read", "%s file open error",
              "Saves/pbemail.yyy");
        return Fail("the turn log could not be written");
    }
    SetRandomSeed(data.seed, false);
    return true;
}

void EmailPlay::ClearReadResult()
{
    m_failure.clear();
    m_failure_line = 0;
    m_read_end = ReadEnd::Damaged;
    m_read_received_turn = false;
    m_received_turn_ends_battle = false;
}

bool EmailPlay::ParseWhole(std::istream& in, EmailFileData& data, bool& ends_battle)
{
    std::string why;
    int stop_line = 0;
    if (!ParseEmailFile(in, data, why, &stop_line))
        return FailAt(why, stop_line);
    Control scratch;
    std::istringstream battle(data.battle);
    CountingStreamBuffer counting(battle.rdbuf());
    std::istream counted(&counting);
    ClearReadError();
    const bool ok = scratch.Read(counted, true);
    ClearReadError();
    if (!ok)
        return FailAt("the battle cannot be read",
                      data.battle_line + static_cast<int>(counting.ReportLine()) - 1);
    return CheckReplay(scratch, data, ends_battle);
}

bool EmailPlay::Admitted(const EmailFileData& data, int side, const std::string& digest, bool ends_battle)
{
    if (!digest.empty() && WasPlayed(digest)) {
        m_read_end = ReadEnd::Played;
        return Fail("the turn in this file was played here already");
    }
    // A turn that ends the battle leaves no turn to play: like every file saved
    // after the end, it opens for either player without a key.
    if (ends_battle)
        return true;
    if (const ReadEnd key = Verify(data, side); key != ReadEnd::Taken) {
        m_read_end = key;
        m_host.Reset();
        m_state.turn_completed = true;
        return Fail(key == ReadEnd::NoKey ? "no password given" : "wrong password");
    }
    return true;
}

bool EmailPlay::Read(std::istream& in)
{
    ClearReadResult();
    EmailFileData data;
    bool ends_battle = false;
    if (!ParseWhole(in, data, ends_battle))
        return false;
    if (data.line.ended && !ends_battle)
        return OpenEnded(data);
    // Hot-seat has no received turn to watch: a file saved after the end, whose turn
    // log ends the battle (the last player's own save), opens ended as well.
    if (data.line.ended && m_state.mode == kModeHotSeat)
        return OpenEnded(data);
    // The opponent's turn is played once on this machine: a second read of the
    // same file, before or after files of other games, would undo the own turn
    // and let it be played again. A turn that ends the battle leaves nothing to
    // play: its file may be read again.
    const bool received = m_state.mode == kModeEmail && data.line.replay_flag == 1;
    const std::string digest = received && !ends_battle ? TurnDigest(data) : std::string();
    if (!Admitted(data, data.line.side, digest, ends_battle))
        return false;
    const std::string question =
        std::string("Do you want to see the ") + SideName(OtherSide(data.line.side)) + " battle replay?";
    // In play by e-mail the question comes before the file is taken: Cancel leaves
    // the battle on screen, its side and the scratch files as they were.
    char answer = 0;
    if (received) {
        answer = m_host.ReplayQuestion(question);
        if (answer == 'c' && !m_host.IsCampaign()) {
            m_read_end = ReadEnd::Declined;
            return true;
        }
    }
    if (!Take(data, data.line.side, data.line.agreed == -1 && !data.line.ended && !ends_battle)) {
        m_read_end = ReadEnd::Failed;
        return false;
    }
    m_read_end = ReadEnd::Taken;
    m_read_received_turn = received;
    m_received_turn_ends_battle = received && ends_battle;
    m_unplayed_digest = digest;
    m_host.HideBattle();
    StartTaken(data.line.replay_flag, answer, question);
    return true;
}

void EmailPlay::StartTaken(int replay_flag, char answer, const std::string& question)
{
    if (m_state.mode == kModeHotSeat) {
        m_host.Beep();
        m_host.Box(m_state.local_side == 0 ? "Ready for Union player" : "Ready for Confederate player",
                   "Hot-Seat Play");
    }
    if (replay_flag == 0) {
        BattleStart(false, false);
        return;
    }
    if (answer == 0)
        answer = m_host.ReplayQuestion(question);
    switch (answer) {
    case 'y':
        m_host.StartReplay(TurnLogPath());
        break;
    case 'n':
        m_host.StartMusic();
        BattleStart(true, true);
        break;
    default:
        if (m_host.IsCampaign())
            m_host.CloseWindow();
        else if (m_state.mode == kModeHotSeat)
            BattleStart(true, true);
        break;
    }
}

// The battle ended before the file was written: it is taken as its writer left
// it, at the writer's side, with nothing to replay and no turn to start. No key is
// asked for: a side's key keeps its turns its own, and an ended battle has no turn
// left to play (its ending shows both sides whole), so it opens for either player.
bool EmailPlay::OpenEnded(const EmailFileData& data)
{
    // A finished turn's line names the side that reads it, not the writer's.
    const int side = data.line.replay_flag == 1 ? OtherSide(data.line.side) : data.line.side;
    if (!Take(data, side, false)) {
        m_read_end = ReadEnd::Failed;
        return false;
    }
    m_read_end = ReadEnd::Taken;
    m_unplayed_digest.clear();
    m_host.HideBattle();
    if (!LoadBattle())
        return true;
    m_state.turn_completed = true;
    // The file's turn log goes on, so that a save writes the same file again.
    m_log.Open(TurnLogPath(), true);
    _in_pause = false;
    m_host.ShowTurn(true);
    m_received_turn_ends_battle = true;
    return true;
}

bool EmailPlay::BattleStart(bool start_turn, bool reset_view)
{
    if (m_opponent_bid != -1)
        m_host.Box("Your opponent has placed a PBEM termination bid", "PBEM Message");
    if (!LoadBattle())
        return false;
    if (!start_turn) {
        m_log.Open(TurnLogPath(), true);
        m_host.Startup();
        return true;
    }
    // The received turn is played from here on: its file is never played again here.
    RecordPlayed(std::exchange(m_unplayed_digest, std::string()));
    RestartLog();
    const bool fow0 = m_engine.IsFOW(0);
    m_engine.SetFOW(0, m_engine.IsFOW(1));
    m_engine.SetFOW(1, fow0);
    m_state.turn_completed = false;
    m_hooks.SendAll();
    _in_pause = false;
    m_host.ShowTurn(reset_view);
    m_host.NewPhase();
    if (m_state.mode == kModeEmail && m_state.local_side != m_engine.SideToMove())
        m_state.turn_completed = true;
    return true;
}

bool EmailPlay::LoadBattle()
{
    std::string text;
    if (!ReadScratchFile(BattlePath(), text)) {
        m_host.ShowBattle();
        logit(LOG_ERRORS, true, LOG_ERROR, 102, __FILE__, __LINE__, "EmailPlay::BattleStart", "%s file open error",
              "Saves/pbemail.xxx");
        return Fail("the battle scratch file could not be read");
    }
    // Read on a copy first: a scratch file changed since it was written leaves
    // the battle on screen whole, and the draws as they were.
    {
        std::istringstream source(text);
        CountingStreamBuffer counting(source.rdbuf());
        std::istream in(&counting);
        Control probe;
        const uint32_t seed = GlobalRandomSC().Seed();
        const uint32_t twister_seed = GlobalRandomMTW().Seed();
        ClearReadError();
        const bool ok = probe.Read(in, true);
        ClearReadError();
        GlobalRandomSC().SetSeed(seed);
        GlobalRandomMTW().SetSeed(twister_seed);
        if (!ok) {
            m_host.ShowBattle();
            logit(LOG_ERRORS, true, LOG_ERROR, 1000, __FILE__, __LINE__, "EmailPlay::BattleStart",
                  "%s file data error, at or before line %d", "Saves/pbemail.xxx",
                  static_cast<int>(counting.ReportLine()));
            return Fail("the battle scratch file could not be read");
        }
    }
    std::istringstream in(text);
    ClearReadError();
    if (!m_engine.Read(in, true)) {
        ClearReadError();
        return Fail("the battle scratch file could not be read");
    }
    return true;
}
