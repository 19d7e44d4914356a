#pragma once

#include "foundation/Startup.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdlib>
#include <functional>

// The main of a benchmark that draws with Qt: an offscreen application unless a
// platform is named, the game folder when one is given, and `before_quit` run
// after the benchmarks while the application still exists (windows are freed there).
inline int RunQtBenchmarks(int argc, char** argv, const char* game_home = nullptr,
                           const std::function<void()>& before_quit = {})
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    if (game_home)
        _GameHomeDirectory = TextString(game_home);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    if (before_quit)
        before_quit();
    benchmark::Shutdown();
    return 0;
}
