#pragma once

#include "../model/SmallBattle.h"
#include "../view/ViewTestSupport.h"

#include "model/Counter.h"
#include "panels/HexInfo.h"
#include "platform/Bitmap.h"
#include "platform/Dib.h"
#include "view/Canvas.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

// An engine whose sides can be put under fog of war, as the computer-opponent
// layer does: a hidden side's units stay in their hexes' lists.
class FogEngine : public BattleEngine
{
  public:
    bool IsFOW(int side) const override { return (side == 0 || side == 1) && fog[side]; }
    // A hex whose units the viewer may not see counts as empty.
    bool IsHexOccupied(int c, int r) const override
    {
        return BattleEngine::IsHexOccupied(c, r) && !(unseen.column == c && unseen.row == r);
    }
    bool fog[2] = {false, false};
    HexCoor unseen{-1, -1};
};

// A small battle with the demo's parameter data and the panel on it, its pictures
// and symbol sheet from the build's generated art.
class PanelTest : public testing::Test
{
  protected:
    PanelTest()
    {
        ob_ = SetUpSmallBattle(battle_, 10, 10);
        TextString message;
        battle_.GetPdata().ReadFile((std::string(KDX_GAME_DIR) + "/Data/kessick.pdt").c_str(), message);
        battle_.SetAmmo(0, 600);
        battle_.SetAmmo(1, 480);
        battle_.SetSideToMove(0);
        battle_.SetPhase(0);
        panel_.Create(&symbols_);
        Place(false);
    }

    // The vertical strip 184 x 700 inside its frame, or the band 900 x 121.
    void Place(bool band)
    {
        panel_.SetPosition(band ? HexInfo::Top : HexInfo::Left);
        panel_.resize(band ? QSize(904, HexInfo::kBandHeight) : QSize(HexInfo::kSideWidth, 704));
    }

    Counter& Put(int c, int r, Item* item, Direction facing = Direction::Up, uint32_t flags = 0)
    {
        Counter counter = MakeCounter(item, facing, flags);
        counter.strength = item->Strength();
        return battle_.Stack(c, r).Add(counter)->data;
    }

    std::vector<std::string> Record()
    {
        RecordingCanvas dc;
        panel_.Draw(dc, panel_.ClientSize());
        return dc.Lines();
    }

    // The texts drawn (shadows and outlines left out: only the last of a run of
    // equal texts at neighbouring places, which is the one in its colour).
    std::vector<std::string> Texts()
    {
        std::vector<std::string> out;
        const std::vector<std::string> lines = LinesStarting(Record(), "textbox ");
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const auto quote = lines[i].find('"');
            if (i + 1 < lines.size() && lines[i + 1].substr(lines[i + 1].find('"')) == lines[i].substr(quote))
                continue;
            out.push_back(lines[i]);
        }
        return out;
    }

    // The quoted texts only.
    std::vector<std::string> Words()
    {
        std::vector<std::string> out;
        for (const std::string& line : Texts()) {
            const auto quote = line.find('"');
            out.push_back(line.substr(quote + 1, line.size() - quote - 2));
        }
        return out;
    }

    ArtHome home_;
    FogEngine battle_;
    SmallOB ob_;
    XCBitmap symbols_{Dib("Map\\2DSymbols50.bmp")};
    HexInfo panel_{battle_};
};

inline bool HasWord(const std::vector<std::string>& words, const std::string& word)
{
    return std::find(words.begin(), words.end(), word) != words.end();
}
