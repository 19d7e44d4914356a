#pragma once

#include "../rules/RulesTestSupport.h"

#include "ai/AIMove.h"
#include "foundation/Logging.h"
#include "foundation/Random.h"
#include "model/Misc.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

// An engine layer with the undo trails a battle made in code needs.
template <class Layer> class TrailEngine : public Layer
{
  public:
    using Layer::AllocateTrails;
};

// The computer opponent's layers on a Clear map of the small order of battle
// with the playable parameter data, Union to move in its Movement Phase at noon
// of turn 1 of 10. The logs go to a folder of their own, so the missing
// opponent parameter file leaves nothing behind; the parameters are the
// defaults.
template <class Layer> class LayerBoard
{
  public:
    explicit LayerBoard(int width = 12, int height = 12)
        : m_root(std::filesystem::temp_directory_path() / ("kdx_ai_board_" + std::to_string(::getpid())))
    {
        std::filesystem::create_directories(m_root / "Logs");
        m_paths.emplace(m_root.string());
        engine.emplace();
        ob = SetUpSmallBattle(*engine, width, height);
        engine->AllocateTrails();
        engine->SetSideToMove(0);
        engine->SetPhase(0);
        engine->SetTurn(1);
        engine->SetLastTurn(10);
        engine->SetDate(Date(1863, 7, 2, 12, 0));
        PlayData().ReadInto(engine->GetPdata());
        engine->SetOptions(kDefaultRules);
        engine->SetAmmo(0, 1000);
        engine->SetAmmo(1, 1000);
        _game_over = false;
    }
    ~LayerBoard()
    {
        engine.reset();
        _game_over = false;
        m_paths.reset();
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
    }

    Layer& E() { return *engine; }

    // Puts a counter under those of the hex and returns it.
    Counter& Put(int c, int r, Item* item, Direction facing = Direction::Up, uint32_t flags = 0)
    {
        return engine->Stack(c, r).Add(MakeCounter(item, facing, flags))->data;
    }

    // Gives the organisation an order of the type, its area taken from the
    // counters on the map, and makes the side's first order current.
    Order& Give(Item* organization, int type = kOrderDefend, HexCoor objective = HexCoor(),
                uint32_t priority = 0)
    {
        Order order;
        order.organization = organization;
        order.type = type;
        order.objective = objective;
        order.priority = priority;
        const int side = organization->Side();
        engine->Orders().AddOrder(order, side);
        Order& added = engine->Orders().Orders(side).GetAt(engine->Orders().Orders(side).Length())->data;
        engine->RebuildOrderArea(added, side);
        return added;
    }

    void Start()
    {
        engine->SetCurrentPosition(1);
        engine->StartScan();
    }

    std::string LogText(const char* name) const
    {
        std::ifstream in(m_root / "Logs" / name);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    std::optional<TrailEngine<Layer>> engine;
    SmallOB ob;

  private:
    std::filesystem::path m_root;
    std::optional<ScopedLogPaths> m_paths;
};

// Reads a battle text through the layer's own reader (the lower layers' are not
// virtual), counting lines as the file commands do; `line` receives the line a
// refusal would name.
template <class Engine> bool ReadLayerText(Engine& engine, const std::string& text, int* line = nullptr)
{
    std::istringstream source(text);
    CountingStreamBuffer counting(source.rdbuf());
    std::istream in(&counting);
    const bool ok = engine.Read(in, true);
    if (line)
        *line = static_cast<int>(counting.ReportLine());
    return ok;
}

// What the layer's own writer writes.
template <class Engine> std::string WrittenLayer(const Engine& engine)
{
    std::ostringstream out;
    EXPECT_TRUE(engine.Write(out));
    return out.str();
}

// The top opponent layer on the board.
using BoardEngine = TrailEngine<AIMove>;
using AIBoard = LayerBoard<AIMove>;

// The neighbour of the hex in the direction, which the test expects on the map.
inline HexCoor Beside(AIBoard& board, HexCoor hex, Direction d)
{
    HexCoor n;
    EXPECT_TRUE(board.E().Adjacent(d, hex.column, hex.row, n));
    return n;
}

// Every hex that a scan of the current order visits, from its start.
inline std::vector<HexCoor> ScanWalk(AI& engine)
{
    std::vector<HexCoor> hexes;
    engine.StartScan();
    for (int guard = 0; !engine.ScanHex().IsNone() && guard < 1000; ++guard) {
        hexes.push_back(engine.ScanHex());
        engine.NextScanHex();
    }
    return hexes;
}
