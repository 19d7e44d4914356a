#pragma once

#include <fstream>
#include <sstream>
#include <string>

#include "model/MapFile.h"

// Helpers shared by the tests that read map files.

// The whole file as bytes; empty when it cannot be opened.
inline std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Reading options that leave the logs and the message box alone: a test reports
// a refusal through MapFileError instead.
inline MapFileOptions Quiet()
{
    MapFileOptions options;
    options.log = false;
    return options;
}
