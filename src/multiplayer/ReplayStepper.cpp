#include "multiplayer/ReplayStepper.h"

#include "foundation/Logging.h"
#include "model/Misc.h"

RecordRead ReadRecord(std::istream& in, std::string& text)
{
    text.clear();
    std::streambuf* buffer = in.rdbuf();
    if (!buffer || !in.good())
        return RecordRead::End;
    for (;;) {
        const int c = buffer->sbumpc();
        if (c == std::char_traits<char>::eof()) {
            in.setstate(std::ios::eofbit | std::ios::failbit);
            return RecordRead::End;
        }
        if (c == '|')
            break;
        if (text.size() >= kMaxMessageBytes)
            return RecordRead::TooLong;
        text.push_back(static_cast<char>(c));
    }
    for (;;) {
        const int c = buffer->sbumpc();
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
    if (m_in)
        Close();
}

void ReplayStepper::Start(std::unique_ptr<std::istream> in)
{
    m_in = std::move(in);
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
    if (read == RecordRead::End || (read == RecordRead::Record && text.empty())) {
        Close();
        step.ended = true;
        return step;
    }
    MessageOutcome outcome;
    if (read == RecordRead::TooLong) {
        outcome.ok = false;
        outcome.reason = "record too long";
    } else {
        step.kind = text[0];
        outcome = m_reader.ProcessMessage(MessageSource::File(), text);
    }
    if (!outcome.ok) {
        // The replay stops: its next step finds the stream closed and ends it.
        Close();
        step.error = true;
        step.reason = outcome.reason;
        logit(LOG_ERRORS, true, LOG_ERROR, 4, __FILE__, __LINE__, "ReplayStepper::Next", "%s:%s", "Replay Error",
              "Error reading from replay file");
        return step;
    }
    step.delay_ms = outcome.delay_ms;
    return step;
}
