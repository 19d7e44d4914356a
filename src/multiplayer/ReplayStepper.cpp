/*
 * Reads a recording or turn log one record at a time and hands each to the message reader,
 * stopping the replay at the first record that cannot be read or is rejected. ReadRecord pulls
 * bytes straight from the stream buffer up to a "|" and then discards the rest of that line. Next
 * counts records and file lines so that a stop can be logged with its place. Start and Close set
 * and clear the state's replaying flag and the process-wide _in_replay together, and the
 * destructor closes a stream still open so that neither flag outlives the stepper.
 */
#include "multiplayer/ReplayStepper.h"

#include "foundation/Logging.h"
#include "model/Misc.h"

#include <algorithm>

RecordRead ReadRecord(std::istream& in, std::string& text)
{
    text.clear();
    // Bytes come through the stream buffer with sbumpc, bypassing formatted input, so the stream's
    // eof and fail bits are set by hand at the end.
    std::streambuf* buffer = in.rdbuf();
    if (!buffer || !in.good())
        return RecordRead::End;
    for (;;) {
        const int c = buffer->sbumpc();
        if (c == std::char_traits<char>::eof()) {
            // A file ending before the "|" drops the partial record; the fail bit makes the next
            // call return End at once through the good() check.
            in.setstate(std::ios::eofbit | std::ios::failbit);
            return RecordRead::End;
        }
        if (c == '|')
            break;
        // The cap is tested before the push, so text never passes kMaxMessageBytes; the stream is
        // left inside the record, and Next closes the replay on TooLong.
        if (text.size() >= kMaxMessageBytes)
            return RecordRead::TooLong;
        text.push_back(static_cast<char>(c));
    }
    for (;;) {
        const int c = buffer->sbumpc();
        // Reaching the end before the line feed turns even a complete record into End.
        if (c == std::char_traits<char>::eof()) {
            in.setstate(std::ios::eofbit | std::ios::failbit);
            return RecordRead::End;
        }
        if (c == '\n')
            return RecordRead::Record;
    }
}

ReplayStepper::~ReplayStepper()
{
    // Only an open stream is closed, so the flags are cleared exactly when this stepper still
    // holds a replay.
    if (m_in)
        Close();
}

std::string RecordForLog(const std::string& record, size_t limit)
{
    if (record.size() <= limit)
        return EscapeControlBytes(record, false);
    // With the default limit of 160, a 200-byte record shows its first 160 bytes escaped, then
    // "... (200 bytes)".
    return EscapeControlBytes(record.substr(0, limit), false) + "... (" + std::to_string(record.size()) +
           " bytes)";
}

void ReplayStepper::Start(std::unique_ptr<std::istream> in, std::string name)
{
    m_in = std::move(in);
    m_name = std::move(name);
    m_records = 0;
    m_line = 1;
    m_state.replaying = true;
    _in_replay = true;
}

void ReplayStepper::Close()
{
    m_in.reset();
    m_state.replaying = false;
    _in_replay = false;
}

ReplayStepper::Step ReplayStepper::Next()
{
    Step step;
    if (!m_in) {
        step.ended = true;
        return step;
    }
    std::string text;
    const RecordRead read = ReadRecord(*m_in, text);
    // A line that begins with "|" gives an empty record and ends the replay as the end of the file
    // does.
    if (read == RecordRead::End || (read == RecordRead::Record && text.empty())) {
        Close();
        step.ended = true;
        return step;
    }
    // Record numbers start at 1, and the line is the one on which this record began, taken before
    // m_line moves on.
    const int record = ++m_records;
    const int line = m_line;
    // The record's own line feeds, and the one that ends its line.
    m_line += static_cast<int>(std::count(text.begin(), text.end(), '\n')) + 1;
    MessageOutcome outcome;
    if (read == RecordRead::TooLong) {
        outcome.ok = false;
        outcome.reason = "record too long";
    } else {
        // The text cannot be empty here: an empty Record ended above, and TooLong takes the other
        // branch.
        step.kind = text[0];
        outcome = m_reader.ProcessMessage(MessageSource::File(), text);
    }
    if (!outcome.ok) {
        // The replay stops: its next step finds the stream closed and ends it.
        Close();
        step.error = true;
        step.reason = outcome.reason;
        // Which record stopped the replay and why, for whoever looks into it; the
        // player's box says what it always said.
        logit(LOG_ERRORS, false, LOG_ERROR, 4, __FILE__, __LINE__, "ReplayStepper::Next",
              "replay of %s stopped at record %d (line %d): %s: %s",
              m_name.empty() ? "a file" : m_name.c_str(), record, line, outcome.reason.c_str(),
              RecordForLog(text).c_str());
        logit(LOG_ERRORS, true, LOG_ERROR, 4, __FILE__, __LINE__, "ReplayStepper::Next", "%s:%s", "Replay Error",
              "Error reading from replay file");
        return step;
    }
    // A delay is passed on only for a record the reader accepted; an error step keeps zero.
    step.delay_ms = outcome.delay_ms;
    return step;
}
