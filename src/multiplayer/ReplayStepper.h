#pragma once

#include "multiplayer/MessageReader.h"

#include <istream>
#include <memory>
#include <string>

// How reading one record went.
enum class RecordRead {
    Record,  // a record was read
    End,     // the file ended (or its last record lacks its line feed)
    TooLong, // a record longer than the message cap
};

// The next record of a recording or turn log: its characters up to the first
// "|" (not kept), the rest of that line skipped. A record counts only when the
// stream is still good after its line, so a last record without its line feed
// is lost, as it always was.
RecordRead ReadRecord(std::istream& in, std::string& text);

// One replay: records read from the file and handed to the dispatcher one at a
// time. The window drives it from its replay timer with the delay each step
// asks for; tests and the benchmark run it to the end without waiting.
class ReplayStepper
{
  public:
    struct Step {
        // The replay ended before this step read anything.
        bool ended = false;
        // The record could not be read or was rejected; the replay stops here
        // and its next step ends it.
        bool error = false;
        char kind = 0;
        uint32_t delay_ms = 0;
        std::string reason;
    };

    ReplayStepper(ModeState& state, MessageReader& reader) : m_state(state), m_reader(reader) {}
    ~ReplayStepper();

    // Starts the replay of the stream, named `name` in the log: the state and the
    // process-wide flag say that a replay runs.
    void Start(std::unique_ptr<std::istream> in, std::string name = {});
    bool IsOpen() const { return m_in != nullptr; }
    Step Next();
    // Closes the replay stream and clears the flags.
    void Close();

  private:
    ModeState& m_state;
    MessageReader& m_reader;
    std::unique_ptr<std::istream> m_in;
    std::string m_name;
    // The records read so far, and the file's line on which the next one begins.
    int m_records = 0;
    int m_line = 1;
};

// A record as the log shows it: control bytes escaped, and one longer than
// `limit` bytes cut there with its length told.
std::string RecordForLog(const std::string& record, size_t limit = 160);
