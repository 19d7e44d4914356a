#pragma once

#include <string>
#include <vector>

// Starts the campaign launcher with an argument list, so that no part of a name is
// read as a command. The launcher is looked for beside the running program first,
// then on the PATH; a missing launcher is logged as a notice. Returns whether it started.
bool RunLauncher(const std::vector<std::string>& arguments);

// Where the launcher is: beside the running program, else on the PATH; "" when nowhere.
std::string FindLauncher();
