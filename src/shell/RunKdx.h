#pragma once

#include <functional>

class MainWindow;

// The whole program: the version switch is answered before any Qt object exists;
// otherwise the application starts (or joins the one that exists), shows the main
// window and runs until it closes. The observer, if any, is called each time the
// window has drawn a newly read battle. Returns the exit code.
int RunKdx(int argc, const char* const* argv, std::function<void(MainWindow&)> observer = {});
