#pragma once

#include <string>

// The process-wide read-error flag that every data-file reader shares: a reader
// that meets bad data sets it and returns false, and the caller reports the file
// name and the line where the counting stream buffer stopped.
extern bool _read_error;

inline void SetReadError() { _read_error = true; }
inline void ClearReadError() { _read_error = false; }

// Sets the flag and gives the false that a failing reader returns.
inline bool FailRead()
{
    SetReadError();
    return false;
}

// A battle (a scenario or a saved battle) names the files it is played with: its
// map, its order of battle and its parameter data. When one of them is missing,
// cannot be opened or holds bad data, the battle file itself is whole: the player
// is told in one box which file is wrong and which battle file needs it, and the
// battle file is not called damaged.
enum class NamedFileFault { NotFound, NotOpened, Damaged };

// Tells the player of the fault of the file `name` (as the battle names it, e.g.
// "OOBs\kessick.oob"), which the battle being read takes as its `role` ("order of
// battle"); `line` is where bad data was noticed, 0 when unknown. The box names
// the battle file of the innermost ReadingBattleFile, else "the battle being
// read". No box is shown in unattended test play; the fault is counted either way.
void TellNamedFileFault(const std::string& name, const char* role, NamedFileFault fault, long long line = 0);

// Names the battle file being read for the boxes of TellNamedFileFault while it
// lives (an empty name keeps the name of the one around it), and answers whether
// such a fault was told meanwhile, so that the reader's caller does not call the
// battle file damaged as well.
class ReadingBattleFile
{
  public:
    explicit ReadingBattleFile(std::string name);
    ~ReadingBattleFile();
    ReadingBattleFile(const ReadingBattleFile&) = delete;
    ReadingBattleFile& operator=(const ReadingBattleFile&) = delete;

    const std::string& Name() const { return m_name; }
    const ReadingBattleFile* Outer() const { return m_outer; }
    bool FaultTold() const;

  private:
    std::string m_name;
    const ReadingBattleFile* m_outer;
    unsigned long m_told_before;
};
