/*
 * Turns the program's arguments into a CommandLine and builds the arguments the campaign launcher
 * is started with at exit. CommandLineText joins argv into one text, and ParseCommandLine reads it
 * through a Reader that walks it one character at a time: switch groups come first, then the file
 * name as the rest of the line. The launcher functions read that parsed CommandLine back.
 * LauncherArgumentsAtExit chooses between the campaign form and the plain form.
 */
#include "shell/CommandLine.h"

#include "model/Misc.h"

#include <climits>

namespace
{
bool IsBlankChar(char c)
{
    return c == ' ' || c == '\t';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Reads the line one character at a time.
class Reader
{
  public:
    // The view only borrows the text: the string it was made from must outlive the reader.
    explicit Reader(std::string_view text) : m_text(text) {}

    bool AtEnd() const { return m_at >= m_text.size(); }
    // Reading past the end yields '\0', which no switch letter or digit matches, so callers need
    // no separate end check.
    char Peek() const { return AtEnd() ? '\0' : m_text[m_at]; }
    char Take() { return AtEnd() ? '\0' : m_text[m_at++]; }
    void SkipBlanks()
    {
        while (!AtEnd() && IsBlankChar(Peek()))
            ++m_at;
    }
    size_t Position() const { return m_at; }
    void MoveTo(size_t at) { m_at = at; }
    std::string_view Rest() const { return AtEnd() ? std::string_view() : m_text.substr(m_at); }

  private:
    std::string_view m_text;
    size_t m_at = 0;
};

// The number after "k": blanks may come first. Without digits nothing is taken and
// the number is 0; a number too long for an int stops at the largest one.
int ReadCampaignNumber(Reader& reader)
{
    // Kept so that a "k" without digits gives the blanks back, as if nothing had been read.
    size_t start = reader.Position();
    reader.SkipBlanks();
    if (!IsDigit(reader.Peek())) {
        // For example "-k x" leaves the reader on the blank, so the group ends there and "x" is
        // not taken as a switch.
        reader.MoveTo(start);
        return 0;
    }
    // Held in a long long and clamped after each digit so the next multiplication cannot overflow.
    // Later digits are still consumed: "k99999999999" gives INT_MAX and the reader stands after
    // the last 9.
    long long number = 0;
    while (IsDigit(reader.Peek())) {
        number = number * 10 + (reader.Take() - '0');
        if (number > INT_MAX)
            number = INT_MAX;
    }
    return static_cast<int>(number);
}

void ReadLevel(Reader& reader, int& level)
{
    // The character after the letter is consumed whatever it is, and only a digit changes the
    // level. For "-L7" the level is 7, while for "-Lx" the x is used up and the level is left as
    // it was.
    char c = reader.Take();
    if (IsDigit(c))
        level = c - '0';
}

void SetGameMode(CommandLine& line, int mode, bool launcher)
{
    line.game_mode = mode;
    // A mode letter never clears a launcher flag that an earlier switch set. "l" sets the mode
    // alone.
    if (launcher)
        line.launcher = true;
}

void ReadSwitch(char letter, Reader& reader, CommandLine& line)
{
    switch (letter) {
    case '1':
    case '2':
    case '3':
    case '4':
    case '5':
        // "1" gives 0 and "5" gives 4, so the digit less one is the zoom.
        line.start_zoom = letter - '1';
        break;
    case 'Z':
        line.start_zoom = RollDie(5) - 1;
        break;
    case 'L':
        ReadLevel(reader, line.loglevel);
        break;
    case 'A':
        ReadLevel(reader, line.ai_loglevel);
        break;
    case 'C':
        line.computer_both = true;
        line.computer_letter = true;
        break;
    case 'T':
        line.unattended_test = true;
        line.computer_both = true;
        break;
    case 'M': {
        // One roll picks exactly one of the two play modes, so turn play and phase play never both
        // end up set.
        bool turn = RollDie(2) == 1;
        line.turn_play = turn;
        line.phase_play = !turn;
        break;
    }
    case 'm': {
        // Only "t" or "p" changes the play mode. Any other character after "m" is still consumed.
        char mode = reader.Take();
        if (mode == 't' || mode == 'p') {
            line.turn_play = mode == 't';
            line.phase_play = mode == 'p';
        }
        break;
    }
    case 'R':
        line.temporary_logs = true;
        break;
    case 's':
        line.getting_started = true;
        break;
    case 'P':
        line.wait_for_pass = true;
        break;
    case 'V':
        line.version = true;
        break;
    case 'h':
        SetGameMode(line, 1, true);
        break;
    case 'c':
        SetGameMode(line, 2, true);
        break;
    case 'e':
        SetGameMode(line, 3, true);
        break;
    case 't':
        SetGameMode(line, 5, true);
        break;
    case 'l':
        SetGameMode(line, 6, false);
        break;
    case 'o':
        line.saved_battle = true;
        line.launcher = true;
        break;
    case 'f':
        line.launcher = true;
        break;
    case 'k':
        line.campaign = true;
        line.launcher = true;
        line.campaign_number = ReadCampaignNumber(reader);
        break;
    default:
        break;
    }
}

// The rest of the line up to a line feed; a name that begins with a quote loses its
// first and its last character.
std::string FileName(std::string_view rest)
{
    // Everything after the first line feed is dropped.
    std::string name(rest.substr(0, rest.find('\n')));
    if (!name.empty() && (name.front() == '"' || name.front() == '\'')) {
        // "\"my battle.btl\"" becomes "my battle.btl". The last character goes whatever it is, and
        // a lone quote leaves an empty name.
        name.erase(0, 1);
        if (!name.empty())
            name.pop_back();
    }
    if (name.size() > kMaxCommandLineName)
        name.resize(kMaxCommandLineName);
    return name;
}
} // namespace

CommandLine ParseCommandLine(std::string_view text)
{
    CommandLine line;
    Reader reader(text);
    reader.SkipBlanks();
    // Each group starts at a '-'. The inner loop hands the '-' itself to ReadSwitch, which ignores
    // it, so "-CL3 -k 2 file" reads C, L with 3, then k with 2.
    while (reader.Peek() == '-') {
        while (!reader.AtEnd() && !IsBlankChar(reader.Peek()) && reader.Peek() != '\n')
            ReadSwitch(reader.Take(), reader, line);
        reader.SkipBlanks();
    }
    // A file name that begins with '-' cannot be reached, because the loop above would read it as
    // switches.
    line.scenario = FileName(reader.Rest());
    // A named file alone asks for the launcher at exit, except in an unattended test.
    if (!line.scenario.empty() && !line.unattended_test)
        line.launcher = true;
    return line;
}

std::string CommandLineText(int argc, const char* const* argv)
{
    std::string text;
    // argv[0], the program name, is skipped. An argument that holds blanks is joined unquoted, so
    // its bounds are lost.
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            text += ' ';
        text += argv[i];
    }
    return text;
}

std::vector<std::string> CampaignArguments(const CommandLine& line, int loglevel, int result_level,
                                           int email_marker)
{
    // loglevel 2 with switch "R" gives the single word "-L2-R".
    std::string level = "-L" + std::to_string(loglevel);
    if (line.temporary_logs)
        level += "-R";
    std::vector<std::string> arguments{level, "-k", std::to_string(result_level), std::to_string(email_marker)};
    if (!line.scenario.empty())
        arguments.push_back(line.scenario);
    return arguments;
}

std::vector<std::string> PlainLauncherArguments(const CommandLine& line)
{
    if (line.temporary_logs)
        return {"-R"};
    return {};
}

bool LauncherArgumentsAtExit(const CommandLine& line, int loglevel, int result_level, int email_marker,
                             std::vector<std::string>& arguments)
{
    if (!line.launcher)
        return false;
    // A campaign battle whose result level is -1 and whose marker is 0 falls through to the plain
    // form.
    if (line.campaign && (result_level != -1 || email_marker != 0))
        arguments = CampaignArguments(line, loglevel, result_level, email_marker);
    else
        arguments = PlainLauncherArguments(line);
    return true;
}
