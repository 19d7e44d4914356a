#pragma once

#include "RulesTestSupport.h"

#include "foundation/Logging.h"
#include "rules/Target.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// The log files in a folder of their own for the life of the object; what was
// written to the error log can be read back.
class FireLogs
{
  public:
    FireLogs()
        : m_root(std::filesystem::temp_directory_path() / ("kdx_fire_logs_" + std::to_string(::getpid())))
    {
        std::filesystem::create_directories(m_root / "Logs");
        m_paths.emplace(m_root.string());
    }
    ~FireLogs()
    {
        m_paths.reset();
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
    }
    std::string Errors() const
    {
        std::ifstream in(m_root / "Logs" / "error.log");
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

  private:
    std::filesystem::path m_root;
    std::optional<ScopedLogPaths> m_paths;
};

// A Clear map with the playable parameter data under the fire layers, Union to
// move in its Movement Phase at noon. The engine is the top layer under the seam.
class FireBoard
{
  public:
    explicit FireBoard(const PlayData& data = PlayData(), int width = 12, int height = 12)
    {
        ob = engine.Build(width, height);
        data.ReadInto(engine.GetPdata());
        engine.SetOptions(kDefaultRules);
        engine.SetAmmo(0, 1000);
        engine.SetAmmo(1, 1000);
    }

    Counter& Put(int c, int r, Item* item, Direction facing = Direction::Up, uint32_t flags = 0)
    {
        return engine.Stack(c, r).Add(MakeCounter(item, facing, flags))->data;
    }

    bool Sees(int c1, int r1, int c2, int r2) { return engine.LineOfSight(c1, r1, c2, r2, true); }
    std::string Why() const { return Target::LineOfSightText().Text(); }

    TestEngine<Target> engine;
    SmallOB ob;
};
