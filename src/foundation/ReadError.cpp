/*
 * Keeps a stack of nested ReadingBattleFile objects through g_reading, together with a shared
 * count of faults told. Each fault raises the count, and a reader's FaultTold compares it with the
 * count taken when that reader was made. The objects must end in the reverse order of their
 * making, as scoped objects do, or g_reading would be put back wrongly.
 */
#include "foundation/ReadError.h"

#include "foundation/Logging.h"
#include "foundation/Startup.h"

#include <atomic>
#include <utility>

bool _read_error = false;

namespace
{
// The battle file named for the boxes: only the user-interface thread reads
// battle files; the count of faults told is shared with any reader.
const ReadingBattleFile* g_reading = nullptr;
std::atomic<unsigned long> g_faults_told{0};
} // namespace

ReadingBattleFile::ReadingBattleFile(std::string name)
    : m_name(std::move(name)), m_outer(g_reading), m_told_before(g_faults_told)
{
    g_reading = this;
}

ReadingBattleFile::~ReadingBattleFile()
{
    g_reading = m_outer;
}

bool ReadingBattleFile::FaultTold() const
{
    return g_faults_told != m_told_before;
}

void TellNamedFileFault(const std::string& name, const char* role, NamedFileFault fault, long long line)
{
    // Counted before the unattended check, so FaultTold still answers true in test play.
    ++g_faults_told;
    if (_unattended_test)
        return;
    std::string text;
    const char* caption = "File Not Found";
    switch (fault) {
    case NamedFileFault::NotFound:
        text = "The file " + name + " is missing.";
        break;
    case NamedFileFault::NotOpened:
        text = "The file " + name + " cannot be opened.";
        caption = "File Open Error";
        break;
    case NamedFileFault::Damaged:
        text = "The file " + name + " is damaged" +
               (line > 0 ? ": reading stopped at line " + std::to_string(line) + "." : ".");
        caption = "File Data Error";
        break;
    }
    const ReadingBattleFile* reading = g_reading;
    // Empty names are skipped toward the outer readers; when none has a name, the text says "The
    // battle being read".
    while (reading != nullptr && reading->Name().empty())
        reading = reading->Outer();
    const bool named = reading != nullptr;
    const std::string battle = named ? reading->Name() : std::string("The battle being read");
    text += "\n\n" + battle + " names it as its " + role + " and cannot be played without it";
    text += named ? "; " + battle + " itself is not damaged." : ".";
    ShowMessageBox(text.c_str(), caption, MB_OK | MB_ICONWARNING);
}
