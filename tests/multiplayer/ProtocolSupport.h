// Two demo engines in one process: A speaks through the broadcast hooks into a
// message log, B reads the log as a replay or a network peer would.
#pragma once

#include "DemoEngine.h"

#include "multiplayer/MessageReader.h"
#include "multiplayer/MessageSender.h"
#include "multiplayer/ReplayStepper.h"

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// Collects what the readers ask of the window.
struct RecordingWindow : ModemWindow {
    // Each display request, as text in call order, so a test can compare the whole sequence at
    // once; chat lines go to `chats` instead.
    std::vector<std::string> calls;
    // Counts the phase ends handed to the window; AdvanceNext always answers true and changes
    // nothing else.
    int advances = 0;
    void CenterHex(HexCoor h) override { calls.push_back("center " + Text(h)); }
    void DisplayHex(HexCoor h) override { calls.push_back("display " + Text(h)); }
    void RedrawHex(HexCoor h) override { calls.push_back("redraw " + Text(h)); }
    void FireEffects(const Item*, Direction, HexCoor from, HexCoor to) override
    {
        calls.push_back("fire " + Text(from) + " " + Text(to));
    }
    void MeleeEffects(HexCoor h) override { calls.push_back("melee " + Text(h)); }
    void MineEffects(HexCoor h) override { calls.push_back("mine " + Text(h)); }
    void SetMapText(HexCoor h, const std::string& text) override { calls.push_back("maptext " + Text(h) + " " + text); }
    void Report(const std::string& text) override { calls.push_back("report " + text); }
    void CommandReport(const std::string& text, int side) override
    {
        calls.push_back("command " + std::to_string(side) + " " + text);
    }
    bool AdvanceNext(bool) override
    {
        ++advances;
        return true;
    }
    void ShowChat(const std::string& line) override { chats.push_back(line); }
    std::vector<std::string> chats;
    // Formats a hex as "column,row", so {3,7} gives "3,7"; used by every recorded call and by the
    // tests' failure messages.
    static std::string Text(HexCoor h) { return std::to_string(h.column) + "," + std::to_string(h.row); }
};

// Gives the sender an in-memory stream, so everything A writes piles up in `log` until a test
// reads or clears it.
struct LogTransport : MessageTransport {
    std::ostringstream log;
    std::ostream* MessageLog() override { return &log; }
};

// The records of a message log.
inline std::vector<std::string> Records(const std::string& log)
{
    std::vector<std::string> records;
    std::istringstream in(log);
    std::string text;
    // Stops at the first result that is not a whole record, so either the end of the text or
    // anything ReadRecord does not return as a record ends the list.
    while (ReadRecord(in, text) == RecordRead::Record)
        records.push_back(text);
    return records;
}

// The hex's text with the spotted values left out where asked.
inline std::string HexState(Units& e, HexCoor hex, bool spotted)
{
    // Both spotted values are kept before anything is zeroed so they can be put back; the engine
    // is left as it was whether or not they were left out.
    const int32_t s0 = e.Spotted(0, hex.column, hex.row);
    const int32_t s1 = e.Spotted(1, hex.column, hex.row);
    if (!spotted) {
        e.SetSpotted(0, hex.column, hex.row, 0);
        e.SetSpotted(1, hex.column, hex.row, 0);
    }
    std::ostringstream out;
    e.WriteHex(out, hex.column, hex.row);
    // Restored in every case: when spotted is true these only write back the values just read.
    e.SetSpotted(0, hex.column, hex.row, s0);
    e.SetSpotted(1, hex.column, hex.row, s1);
    return out.str();
}

inline int LogLines(const std::string& path)
{
    // A file that cannot be opened reads as no lines, giving 0.
    std::ifstream in(path);
    int lines = 0;
    std::string line;
    while (std::getline(in, line))
        ++lines;
    return lines;
}

inline std::string LogText(const std::string& path)
{
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The whole battle as text; the tests treat two engines whose texts are equal as being in the same
// state.
inline std::string Written(const Control& e)
{
    std::ostringstream out;
    e.Write(out);
    return out.str();
}

class TwoEngines : public DemoTest
{
  protected:
    void SetUp() override
    {
        DemoTest::SetUp();
        a = NewDemo();
        b = std::make_unique<Control>();
        // Record mode makes the sender write; with kModeOff it writes nothing at all.
        a_state.mode = kModeRecord;
        a_sender = std::make_unique<MessageSender>(a_state, *a, transport);
        b_reader = std::make_unique<MessageReader>(b_state, *b, b_window);
        // B starts from A's whole battle.
        a_sender->SendAll();
        // Read as a file, not from a peer; the outcome is not checked here, and the first test
        // asserts that the battle arrived.
        FeedLog(MessageSource::File());
    }

    // Every record written since the last feed, to B; false at the first one refused.
    bool FeedLog(MessageSource source, std::string* why = nullptr)
    {
        const std::vector<std::string> records = Records(transport.log.str());
        // The log is emptied before reading, so this batch's records are gone even if one is
        // refused, and the next feed starts after them.
        transport.log.str("");
        for (const std::string& record : records) {
            const MessageOutcome outcome = b_reader->ProcessMessage(source, record);
            if (!outcome.ok) {
                if (why)
                    *why = outcome.reason;
                // Records after a refused one are not processed.
                return false;
            }
        }
        return true;
    }

    // Members are destroyed in reverse order, so the reader and sender go before the engines,
    // states, transport and window they were built from.
    std::unique_ptr<Control> a, b;
    ModeState a_state, b_state;
    LogTransport transport;
    std::unique_ptr<MessageSender> a_sender;
    RecordingWindow b_window;
    std::unique_ptr<MessageReader> b_reader;
};
