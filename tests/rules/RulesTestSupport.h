#pragma once

// The seam of the rule-layer tests: a test engine over any rule layer whose
// virtual operations answer what the test sets and record what was asked, a
// battle built in memory (maps drawn as text, the small order of battle) and a
// playable parameter data set made in code.

#include <gtest/gtest.h>

#include "../model/SmallBattle.h"
#include "foundation/CountingStreamBuffer.h"
#include "foundation/ReadError.h"
#include "model/Pdata.h"
#include "rules/Move.h"
#include "rules/Unknown.h"

#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

// ---- Parameter data made in code ----

// A playable parameter data set, line by line as the file holds it. Tests change
// single lines by their comment before reading it into an engine.
class PlayData
{
  public:
    PlayData()
    {
        m_lines = {
            {"version", "11"},
            {"title", "Rules Test Data"},
            {"first side", "0"},
            {"dawn", "5 0"},
            {"nightfall", "20 0"},
            {"twilight hours", "1"},
            {"visibility", "4 1 60"},
            {"minutes per turn", "20 60"},
            {"stacking", "1000 6"},
            {"strength point", "25"},
            {"command distances", "4 4 8 8 12 12 20 20"},
            {"max fatigue", "700"},
            {"reserved", "0 0 0"},
            {"recovery", "20 40"},
            {"allowances", "6 12 8 8"},
            {"terrain line", "0 1 0 2 2 3 2 1 2"},
            {"terrain column", "0 1 0 2 1 4 1 1 2"},
            {"terrain cavalry", "0 1 0 3 2 5 1 1 3"},
            {"terrain guns", "0 2 0 4 2 0 1 2 4"},
            {"terrain wagons", "0 2 0 5 3 0 1 2 5"},
            {"hexside line", "0 0 0 0 2 0 1 2 2 4"},
            {"hexside column", "1 1 1 1 2 0 1 2 2 4"},
            {"hexside cavalry", "1 1 1 1 3 0 2 3 3 6"},
            {"hexside guns", "2 1 1 1 4 0 2 0 4 8"},
            {"hexside wagons", "2 1 1 1 4 0 2 0 4 8"},
            {"elevation", "1 1 2 2 2"},
            {"facing", "1 1 2"},
            {"about face", "2 2 4"},
            {"formation", "3 2 4"},
            {"rear move", "5"},
            {"ammunition die", "20"},
            {"ammunition thresholds", "2 2 1 1"},
            {"fire modifiers", "50 -25 4"},
            {"terrain combat", "0 0 0 -25 -10 0 -40 0 -10"},
            {"hexside combat", "0 0 0 0 -10 -10 -20 -40 -30 -30"},
            {"elevation combat", "-10"},
            {"leader die", "100"},
            {"leader thresholds", "2 2 4 4 6 6 10 10 12 12"},
            {"heights", "0 0 0 60 20 0 30 0 10"},
            {"man height", "6"},
            {"breastworks", "20 2 -30"},
            {"gunboat ammunition loss", "5"},
            {"gun resupply", "6 4"},
            {"terrain flags", "0 0 0 0 0 1 4 0 2"},
            {"abatis", "3 0"},
            {"trench", "2 -50"},
            {"skirmisher cost", "2"},
            {"night attack penalty", "50"},
            {"poor weather", "0"},
            {"bridges", "200 2"},
            {"night movement penalty", "10"},
            {"crew kill", "100"},
            {"trench construction", "40"},
            {"casualties", "5.0 25.0 50.0 200.0 25.0 125.0"},
            {"fatigue multiplier", "6.0"},
            {"gun loss", "60"},
            {"weapons", "R 1 4.0 4 3.0 8 1.0 -1\nB 1 6.0 3 5.0 -1\nN 1 2.5 6 2.0 12 1.0 -1\nt 1 3.0 10 2.0 -1\n$"},
            {"weather", "1 1863 7 2 14 0 30 20 150 80 -10 1 Heavy Rain\n0"},
        };
    }

    PlayData& Set(const std::string& name, const std::string& values)
    {
        for (auto& line : m_lines)
            if (line.first == name) {
                line.second = values;
                return *this;
            }
        ADD_FAILURE() << "no parameter line " << name;
        return *this;
    }

    std::string Text() const
    {
        std::string text;
        for (const auto& line : m_lines) {
            // The weapon table and the weather records take no comments.
            if (line.first != "weapons" && line.first != "weather")
                text += "# " + line.first + "\n";
            text += line.second + "\n";
        }
        // The version must come first, before any comment.
        return text.substr(text.find('\n') + 1);
    }

    void ReadInto(Pdata& pdata) const
    {
        std::istringstream source(Text());
        CountingStreamBuffer counting(source.rdbuf());
        std::istream in(&counting);
        ClearReadError();
        ASSERT_TRUE(pdata.Read(in)) << "refused at or before line " << counting.ReportLine() << ":\n" << Text();
        ClearReadError();
    }

  private:
    std::vector<std::pair<std::string, std::string>> m_lines;
};

// ---- The test engine ----

// What the engine's virtual operations answer in a test, and every call made.
// An answer the test leaves unset falls through to the layer's own, so the seam
// sits as well on layers that already answer some of them.
struct SeamState {
    std::function<bool(int, int)> occupied;
    std::optional<int> aiMode[2];
    std::optional<int> aiStackLimit;
    std::optional<int> aiColumnStackLimit;
    std::optional<int> aiStackRange;
    std::function<bool(int, int, int, int)> canSee;
    std::optional<bool> fow[2];
    std::function<void(int, int, int, int)> spotFrom;
    std::function<int(int, int, int, int)> nearestVisible;
    std::function<int(int, int)> enemyDistance;
    std::optional<int> enemyDistanceLimit;
    std::optional<bool> enemyFow[2];
    std::function<int(int, int, int, int)> pathCost;

    // Every call of a virtual operation, as "Name(arg,arg,...)".
    mutable std::vector<std::string> calls;

    template <class... Args> void Record(const char* name, Args... args) const
    {
        std::ostringstream text;
        text << name << "(";
        const char* separator = "";
        ((text << separator << args, separator = ","), ...);
        text << ")";
        calls.push_back(text.str());
    }
    // How many recorded calls begin with the text.
    int Calls(const std::string& prefix) const
    {
        int n = 0;
        for (const std::string& call : calls)
            n += call.rfind(prefix, 0) == 0 ? 1 : 0;
        return n;
    }
    static bool SeamSide(int side) { return side == 0 || side == 1; }
};

// The path cost only exists from the movement layer on.
template <class Layer, bool = std::is_base_of_v<Move, Layer>> class PathSeam : public Layer, public SeamState
{
};

template <class Layer> class PathSeam<Layer, true> : public Layer, public SeamState
{
  public:
    int PathCost(int x1, int y1, int x2, int y2) override
    {
        Record("PathCost", x1, y1, x2, y2);
        return pathCost ? pathCost(x1, y1, x2, y2) : Layer::PathCost(x1, y1, x2, y2);
    }
};

// A rule layer whose virtual operations answer as the test sets them.
template <class Layer> class TestEngine : public PathSeam<Layer>
{
    static_assert(std::is_base_of_v<Unknown, Layer>);

  public:
    using SeamState::Record;

    // A map of the given size with fresh grids, trails and the small order of
    // battle; the side to move is 0 in its Movement Phase at noon, turn 1 of 10.
    SmallOB Build(int width, int height)
    {
        SmallOB ob = SetUpSmallBattle(*this, width, height);
        this->AllocateTrails();
        this->SetSideToMove(0);
        this->SetPhase(0);
        this->SetTurn(1);
        this->SetLastTurn(10);
        this->SetDate(Date(1863, 7, 2, 12, 0));
        return ob;
    }

    bool IsHexOccupied(int c, int r) const override
    {
        Record("IsHexOccupied", c, r);
        return this->occupied ? this->occupied(c, r) : Layer::IsHexOccupied(c, r);
    }
    int AIMode(int side) const override
    {
        Record("AIMode", side);
        return this->SeamSide(side) && this->aiMode[side] ? *this->aiMode[side] : Layer::AIMode(side);
    }
    int AIStackLimit() const override
    {
        return this->aiStackLimit ? *this->aiStackLimit : Layer::AIStackLimit();
    }
    int AIColumnStackLimit() const override
    {
        return this->aiColumnStackLimit ? *this->aiColumnStackLimit : Layer::AIColumnStackLimit();
    }
    int AIStackRange() const override
    {
        return this->aiStackRange ? *this->aiStackRange : Layer::AIStackRange();
    }
    bool CanSee(int c1, int r1, int c2, int r2) override
    {
        Record("CanSee", c1, r1, c2, r2);
        return this->canSee ? this->canSee(c1, r1, c2, r2) : Layer::CanSee(c1, r1, c2, r2);
    }
    bool IsFOW(int side) const override
    {
        Record("IsFOW", side);
        return this->SeamSide(side) && this->fow[side] ? *this->fow[side] : Layer::IsFOW(side);
    }
    void SpotFrom(int c, int r, int side, int range) override
    {
        Record("SpotFrom", c, r, side, range);
        if (this->spotFrom)
            this->spotFrom(c, r, side, range);
        else
            Layer::SpotFrom(c, r, side, range);
    }
    int NearestVisible(int c, int r, int side, int range) override
    {
        Record("NearestVisible", c, r, side, range);
        return this->nearestVisible ? this->nearestVisible(c, r, side, range)
                                    : Layer::NearestVisible(c, r, side, range);
    }
    int EnemyDistance(int c, int r) const override
    {
        Record("EnemyDistance", c, r);
        return this->enemyDistance ? this->enemyDistance(c, r) : Layer::EnemyDistance(c, r);
    }
    int EnemyDistanceLimit() const override
    {
        return this->enemyDistanceLimit ? *this->enemyDistanceLimit : Layer::EnemyDistanceLimit();
    }
    bool IsEnemyFOW(int side) const override
    {
        Record("IsEnemyFOW", side);
        return this->SeamSide(side) && this->enemyFow[side] ? *this->enemyFow[side] : Layer::IsEnemyFOW(side);
    }
};

// ---- Maps drawn as text ----

// One character per hex, one line per row: '#' Blocked, '.' Clear, '~' Water,
// 'F' Forest, 'O' Orchard, 'M' Marsh, 'T' Town, 'f' Field, 'R' Rough. Levels, when
// given, are one digit per hex in the same layout.
inline void DrawMap(Map& map, const std::vector<std::string>& rows, const std::vector<std::string>& levels = {})
{
    static const std::map<char, int> terrain = {{'#', TerrainBlocked}, {'.', TerrainClear}, {'~', TerrainWater},
                                                {'F', TerrainForest},  {'O', TerrainOrchard}, {'M', TerrainMarsh},
                                                {'T', TerrainTown},    {'f', TerrainField}, {'R', TerrainRough}};
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        for (int c = 0; c < static_cast<int>(rows[r].size()); ++c) {
            ASSERT_TRUE(terrain.count(rows[r][c])) << "unknown terrain '" << rows[r][c] << "'";
            map.SetTerrain(c, r, terrain.at(rows[r][c]));
            if (!levels.empty())
                map.SetLevel(c, r, levels[r][c] - '0');
        }
    }
}

// The battle's whole text, to show that a refusal changed nothing.
template <class Engine> std::string BattleText(const Engine& engine)
{
    std::ostringstream out;
    EXPECT_TRUE(engine.Write(out));
    return out.str();
}

// 1..n, the selection of a whole stack of n counters.
inline std::vector<int> Positions(int n)
{
    std::vector<int> positions;
    for (int i = 1; i <= n; ++i)
        positions.push_back(i);
    return positions;
}
