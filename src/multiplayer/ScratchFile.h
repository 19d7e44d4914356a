#pragma once

#include <memory>
#include <ostream>
#include <string>

// The scratch files of the special modes ("Saves/pbemail.xxx", "pbemail.yyy",
// the recording) are opened without following a link that may stand at their
// names, so that a planted link cannot make the game write elsewhere. Null when
// the file cannot be opened.
std::unique_ptr<std::ostream> OpenScratchFile(const std::string& path, bool append);
// Writes the whole text the same way; false when it could not.
bool WriteScratchFile(const std::string& path, const std::string& text);
// Reads the whole file without following a link; false when it could not.
bool ReadScratchFile(const std::string& path, std::string& text);
