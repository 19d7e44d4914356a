/*
 * Parses a test-run script into ScriptStatements, one for each line that is neither blank nor a
 * comment. ReadTestScriptFile opens the file, and ReadTestScript reads it line by line. Words
 * splits each line, and ReadStatement picks the kind from the first word and fills name, button,
 * numbers, values, flag and after as that kind needs. A bad line throws a LineError; the reader
 * stops there and reports "file:line: reason", so no partial script is returned. TestScriptPath,
 * NeedsWindow and BoxAnswerName serve the code that runs the statements.
 */
#include "shell/TestScript.h"

#include "foundation/Logging.h"
#include "shell/CommandLine.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <charconv>
#include <fstream>
#include <istream>
#include <map>

namespace
{
using Kind = ScriptStatement::Kind;

// The answers a script gives a message box, by name.
struct BoxAnswer {
    const char* name;
    int id;
};
// Names are matched exactly, so "ok" or "yes" is not an answer; BoxAnswerName maps ids back to
// these names.
constexpr BoxAnswer kBoxAnswers[] = {{"OK", IDOK}, {"Cancel", IDCANCEL}, {"Yes", IDYES}, {"No", IDNO}};

// A bad line: the reason, without the file and line, which the reader adds.
struct LineError {
    std::string what;
};

bool IsBlank(char c)
{
    // Only space and tab separate words; any other whitespace is part of a word.
    return c == ' ' || c == '\t';
}

// Splits a line into words at blanks. A double quote opens a part that runs to the
// next double quote and may hold blanks; inside it \" and \\ stand for themselves.
// A word is quoted whole or in part: 101="Union player" is one word.
std::vector<std::string> Words(const std::string& line)
{
    std::vector<std::string> words;
    size_t at = 0;
    while (true) {
        while (at < line.size() && IsBlank(line[at]))
            ++at;
        // Trailing blanks end the loop here, so they yield no empty word.
        if (at >= line.size())
            return words;
        std::string word;
        while (at < line.size() && !IsBlank(line[at])) {
            if (line[at] != '"') {
                word += line[at++];
                continue;
            }
            // Inside quotes, blanks are kept, and after the closing quote the plain word goes on:
            // ab"c d"e is the single word abc de.
            ++at;
            bool closed = false;
            while (at < line.size()) {
                char c = line[at++];
                if (c == '"') {
                    closed = true;
                    break;
                }
                if (c == '\\' && at < line.size() && (line[at] == '"' || line[at] == '\\'))
                    c = line[at++];
                word += c;
            }
            // An unclosed quote fails the whole line, chat texts included, because every line is
            // split before its kind is known.
            if (!closed)
                throw LineError{"a quote is not closed"};
        }
        words.push_back(std::move(word));
    }
}

int Number(const std::string& word, const char* what, int low, int high)
{
    int value = 0;
    const char* end = word.data() + word.size();
    // from_chars takes no leading '+' or blank. Both "12x", which stops early, and an out-of-range
    // value, which sets an error code, are reported as not a number before the range is checked.
    const auto [stop, code] = std::from_chars(word.data(), end, value);
    if (word.empty() || code != std::errc() || stop != end)
        throw LineError{std::string(what) + " \"" + word + "\" is not a number"};
    if (value < low || value > high)
        throw LineError{std::string(what) + " " + word + " is outside " + std::to_string(low) + " to " +
                        std::to_string(high)};
    return value;
}

void Count(const std::vector<std::string>& words, size_t low, size_t high, const char* form)
{
    // words[0] is the statement itself, so the size minus one counts its arguments; the reader
    // only passes lines that have a first word.
    if (words.size() - 1 < low || words.size() - 1 > high)
        throw LineError{std::string("\"") + words[0] + "\" takes " + form};
}

// The text after the statement's first `skip` words, as it stands (a chat line or a
// wait's text keeps its blanks).
std::string Rest(const std::string& line, size_t skip)
{
    size_t at = 0;
    // Words are skipped by blanks alone, not by quotes, and the rest is returned raw, with its
    // quotes and inner blanks kept and both ends trimmed: "chat private  hi  there " gives "hi
    // there".
    for (size_t word = 0; word < skip; ++word) {
        while (at < line.size() && IsBlank(line[at]))
            ++at;
        while (at < line.size() && !IsBlank(line[at]))
            ++at;
    }
    while (at < line.size() && IsBlank(line[at]))
        ++at;
    size_t end = line.size();
    while (end > at && IsBlank(line[end - 1]))
        --end;
    return line.substr(at, end - at);
}

void ReadDialog(const std::vector<std::string>& words, ScriptStatement& s)
{
    if (words.size() < 3)
        throw LineError{"\"dialog\" takes a template name, a button and control=value pairs"};
    s.name = words[1];
    s.button = words[2];
    // The button is kept as text; a number is only checked to lie from 1 to 65535.
    if (s.button != "OK" && s.button != "Cancel")
        Number(s.button, "the button", 1, 65535);
    for (size_t i = 3; i < words.size(); ++i) {
        const size_t equals = words[i].find('=');
        if (equals == std::string::npos)
            throw LineError{"\"" + words[i] + "\" is not control=value"};
        // The split is at the first '=', so the value may hold further '=' signs or be empty, as
        // in 101=.
        s.values.emplace_back(Number(words[i].substr(0, equals), "the control", 1, 65535),
                              words[i].substr(equals + 1));
    }
}

void ReadBox(const std::vector<std::string>& words, ScriptStatement& s)
{
    const char* form = "a title, an answer (OK, Cancel, Yes or No) and \"at <turn> <side> <phase>\", "
                       "\"after <kind>\" or nothing";
    // Three forms are told apart by word count: 3 words (title and answer), 5 with "after" and one
    // letter, or 7 with "at" and a turn, side and phase.
    const bool after = words.size() == 5 && words[3] == "after" && words[4].size() == 1 &&
                       std::isalpha(static_cast<unsigned char>(words[4][0]));
    if (words.size() != 3 && !after && (words.size() != 7 || words[3] != "at"))
        throw LineError{std::string("\"box\" takes ") + form};
    const auto found = std::find_if(std::begin(kBoxAnswers), std::end(kBoxAnswers),
                                    [&](const BoxAnswer& answer) { return words[2] == answer.name; });
    if (found == std::end(kBoxAnswers))
        throw LineError{"the answer \"" + words[2] + "\" is not OK, Cancel, Yes or No"};
    s.name = words[1];
    // For box Save Yes at 3 1 2, numbers become IDYES, 3, 1 and 2, and flag is set.
    s.numbers[0] = found->id;
    if (after)
        s.after = words[4][0];
    if (words.size() == 7) {
        s.flag = true;
        s.numbers[1] = Number(words[4], "the turn", 1, 9999);
        s.numbers[2] = Number(words[5], "the side", 0, 1);
        s.numbers[3] = Number(words[6], "the phase", 0, 3);
    }
}

ScriptStatement ReadStatement(const std::string& line)
{
    // The map is built once. Statement words are case-sensitive, so "Dialog" is an unknown
    // statement.
    static const std::map<std::string, Kind> kinds = {
        {"dialog", Kind::Dialog},   {"box", Kind::Box},       {"command", Kind::Command},
        {"phase", Kind::Phase},     {"move", Kind::Move},     {"assign", Kind::Assign},
        {"chat", Kind::Chat},       {"wait", Kind::Wait},     {"timeout", Kind::Timeout},
        {"listen", Kind::Listen},   {"portfile", Kind::PortFile}, {"minute", Kind::Minute},
        {"write", Kind::Write},     {"file", Kind::File},     {"drop", Kind::Drop},
        {"leave", Kind::Leave},     {"waitfile", Kind::WaitFile}, {"switch", Kind::Switch},
        {"players", Kind::Players}, {"drift", Kind::Drift},
    };
    const std::vector<std::string> words = Words(line);
    // words is never empty here, because the reader passes only lines holding a non-blank
    // character.
    const auto found = kinds.find(words[0]);
    if (found == kinds.end())
        throw LineError{"unknown statement \"" + words[0] + "\""};
    ScriptStatement s;
    s.kind = found->second;
    switch (s.kind) {
    case Kind::Dialog:
        ReadDialog(words, s);
        break;
    case Kind::Box:
        ReadBox(words, s);
        break;
    case Kind::Command:
        Count(words, 1, 1, "a command id");
        s.numbers[0] = Number(words[1], "the command id", 1, 65535);
        break;
    case Kind::Phase:
        Count(words, 3, 3, "a turn, a side and a phase");
        s.numbers[0] = Number(words[1], "the turn", 1, 9999);
        s.numbers[1] = Number(words[2], "the side", 0, 1);
        s.numbers[2] = Number(words[3], "the phase", 0, 3);
        break;
    case Kind::Move:
    case Kind::Drop:
        Count(words, 4, 4, "two hexes: column row column row");
        for (int i = 0; i < 4; ++i)
            s.numbers[i] = Number(words[i + 1], i % 2 == 0 ? "the column" : "the row", 0, 9999);
        break;
    case Kind::Assign:
        Count(words, 2, 2, "a player's name and an organisation's path");
        s.name = words[1];
        s.button = words[2];
        break;
    case Kind::Switch:
        Count(words, 1, 1, "a player's name");
        s.name = words[1];
        break;
    case Kind::Players:
    case Kind::Drift:
        Count(words, 0, 0, "nothing");
        break;
    case Kind::Chat:
        // "private" counts as the flag only when it is the first argument; everything after it is
        // the text.
        s.flag = words.size() > 1 && words[1] == "private";
        s.name = Rest(line, s.flag ? 2 : 1);
        if (s.name.empty())
            throw LineError{"\"chat\" takes a text"};
        break;
    case Kind::Wait:
        if (words.size() < 2 || words[1].size() != 1 || !std::isalpha(static_cast<unsigned char>(words[1][0])))
            throw LineError{"\"wait\" takes a message kind (one letter) and an optional text"};
        // The kind letter is stored as its character code, and the text after it may be empty.
        s.numbers[0] = words[1][0];
        s.name = Rest(line, 2);
        break;
    case Kind::Timeout:
        Count(words, 1, 1, "a number of seconds");
        s.numbers[0] = Number(words[1], "the time-out", 1, kMaxScriptTimeout);
        break;
    case Kind::Listen:
        Count(words, 2, 2, "an address and a port");
        s.name = words[1];
        s.numbers[0] = Number(words[2], "the port", 0, 65535);
        break;
    case Kind::Minute:
        Count(words, 1, 1, "milliseconds");
        s.numbers[0] = Number(words[1], "the minute", 1, 60000);
        break;
    case Kind::Leave:
        Count(words, 1, 1, "a dialog's template name");
        s.name = words[1];
        break;
    case Kind::File:
        // Only the exact four-word "after" form is taken here; any other shape falls through and
        // must be a single file name.
        if (words.size() == 4 && words[2] == "after" && words[3].size() == 1 &&
            std::isalpha(static_cast<unsigned char>(words[3][0]))) {
            s.flag = true;
            s.numbers[0] = words[3][0];
            s.name = words[1];
            break;
        }
        [[fallthrough]];
    case Kind::PortFile:
    case Kind::Write:
    case Kind::WaitFile:
        Count(words, 1, 1,
              s.kind == Kind::File ? "a file name and optionally \"after\" and a message kind (one letter)"
                                   : "a file name");
        s.name = words[1];
        // Words yields an empty word from "", so an empty name is refused.
        if (s.name.empty())
            throw LineError{"the file name is empty"};
        break;
    }
    return s;
}
} // namespace

std::optional<TestScript> ReadTestScript(std::istream& in, const std::string& file, std::string& error)
{
    TestScript script;
    script.file = file;
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        // A trailing carriage return is dropped so CRLF files read like LF files.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        try {
            // The length limit is checked before anything else on the line.
            if (line.size() > kMaxScriptLine)
                throw LineError{"the line is longer than " + std::to_string(kMaxScriptLine) + " bytes"};
            if (line.find('\0') != std::string::npos)
                throw LineError{"the line holds a zero byte"};
            size_t first = 0;
            while (first < line.size() && IsBlank(line[first]))
                ++first;
            // Lines that are blank, or start with '#' after blanks, are skipped but still counted,
            // so errors name the true line.
            if (first == line.size() || line[first] == '#')
                continue;
            ScriptStatement statement = ReadStatement(line);
            statement.line = number;
            script.statements.push_back(std::move(statement));
        } catch (const LineError& bad) {
            error = file + ":" + std::to_string(number) + ": " + bad.what;
            return std::nullopt;
        }
    }
    // Only a read failure is an error, since the ordinary end of file also ends the loop; the line
    // reported is the one after the last line read.
    if (in.bad()) {
        error = file + ":" + std::to_string(number + 1) + ": the file could not be read";
        return std::nullopt;
    }
    return script;
}

std::optional<TestScript> ReadTestScriptFile(const std::string& path, std::string& error)
{
    // The file is opened in binary so line ends reach ReadTestScript unchanged and its '\r' check
    // applies.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": the test-run script cannot be opened";
        return std::nullopt;
    }
    return ReadTestScript(in, path, error);
}

std::string TestScriptPath(const CommandLine& line)
{
    const char* path = std::getenv(kTestScriptVariable);
    // Both the unattended-test flag and the environment variable are needed; otherwise the path is
    // empty.
    return line.unattended_test && path != nullptr ? std::string(path) : std::string();
}

bool NeedsWindow(const ScriptStatement& statement)
{
    // Every kind except Dialog, Box, File, Timeout and Leave needs the window.
    return statement.kind != Kind::Dialog && statement.kind != Kind::Box && statement.kind != Kind::File &&
           statement.kind != Kind::Timeout && statement.kind != Kind::Leave;
}

const char* BoxAnswerName(int answer)
{
    for (const BoxAnswer& known : kBoxAnswers)
        if (known.id == answer)
            return known.name;
    // An id not found in kBoxAnswers gives "?".
    return "?";
}
