#pragma once

#include <functional>
#include <iosfwd>
#include <string>

// The one way the program saves a file: the text is written to a new temporary
// file in the target's own folder, made exclusively and without following a
// link that may stand at its name, given the old file's permissions, synced to
// disk and renamed over the old file, and the folder is synced. On any failure
// the old file stays as it was and the temporary file is removed, so a save
// never loses the last good file, never writes through a planted link and never
// collides with another save of the same file.
//
// `write` fills the stream and says whether it succeeded; `why`, when given,
// receives the reason of a failure, and `failure` which step failed.
enum class SaveFailure {
    None,
    Data,      // the writer failed
    Create,    // no temporary file could be made beside the target
    Complete,  // writing, syncing or renaming the temporary file failed
};
bool SaveFileSafely(const std::string& path, const std::function<bool(std::ostream&)>& write,
                    std::string* why = nullptr, SaveFailure* failure = nullptr);

// The temporary names tried for a save of `path`, attempt 0 first: the path
// with a random part and ".tmp" appended. A name already taken (by a file, a
// link or another save) is passed over. Tests replace it to plant links at the
// names a save will try; null puts the random names back.
using TemporaryNamer = std::string (*)(const std::string& path, int attempt);
TemporaryNamer SetTemporaryNamer(TemporaryNamer namer);

// Whether a file name is one of the temporary names a save of a
// "<name>.<extension>" file makes: "<name>.<extension>.<12 of 0-9, a-z>.tmp".
bool IsSaveTemporary(const std::string& name, const std::string& extension);

// Removes from the folder the temporaries of saves of ".<extension>" files that
// a killed or crashed save left behind: only plain files of that exact name
// pattern, owned by this user, that no save in progress holds. A successful
// save tidies its own folder so; the game tidies its saves folder at start-up.
void RemoveStaleTemporaries(const std::string& folder, const std::string& extension);
