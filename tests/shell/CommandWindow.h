// The Command and Melee menus' layers on a battle made in code, offscreen: a Clear
// 12 by 12 map with the small order of battle and the playable parameter data,
// Union to move in its Movement Phase at noon. The window records the commands it
// runs, the redraws of the view and the beeps; the battle written after a case is
// compared with its golden in tests/data/commands.
#pragma once

#include "QtTestMain.h"

#include "../Golden.h"
#include "../rules/RulesTestSupport.h"
#include "BaseWindow.h"
#include "foundation/Logging.h"
#include "model/Misc.h"
#include "panels/HexInfo.h"
#include "platform/KeyModifiers.h"
#include "platform/XCSoundDS.h"
#include "shell/MeleeMenu.h"
#include "shell/Settings.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace commands_test
{
// The game's engine with fog of war set per side by the test.
class CommandEngine : public GameEngine
{
  public:
    using GameEngine::AllocateTrails;
    bool IsFOW(int side) const override { return (side == 0 || side == 1) && fog[side]; }
    bool fog[2] = {false, false};
};

// The Melee layer with the file operations doing nothing.
class CommandWindow : public WithoutFiles<MeleeMenu>
{
  public:
    using WithoutFiles<MeleeMenu>::WithoutFiles;
    bool IsLocalControl() override { return local_control; }
    // Reaction fire as the test makes it: recorded, and whatever `on_reaction` does.
    bool CheckReactionFire(HexCoor hex, bool reselect) override
    {
        reactions.push_back(hex);
        return on_reaction ? on_reaction(hex, reselect) : false;
    }
    std::vector<HexCoor> reactions;
    std::function<bool(HexCoor, bool)> on_reaction;
    bool local_control = true;
    bool OnCommand(int id) override
    {
        commands.push_back(id);
        return MeleeMenu::OnCommand(id);
    }
    std::vector<int> commands;
    // The special modes' state, for tests that open a network game by hand.
    ModeState& Modes() { return m_state; }
};

// Plays nothing.
class SilentPlayer : public XCSoundDS
{
  public:
    SilentPlayer() : XCSoundDS(4, 1) {}
    void Create(std::unique_ptr<SoundOutput>, bool) override {}
    int Play(const char*, std::unique_ptr<SoundNotify>, bool) override { return ++m_next; }
    bool Stop(int) override { return false; }
    bool IsPlaying(int) override { return false; }

  private:
    int m_next = 0;
};

class CommandTest : public testing::Test
{
  protected:
    CommandTest()
    {
        QDir(logs_.path()).mkpath("Logs");

        UnitsMenu::SetPathTimeLimit(0);
        SetRandomSeed(12345);
        auto old = ApplWindow::SetEngineFactory([this] {
            auto engine = std::make_unique<CommandEngine>();
            battle_ = engine.get();
            ob_ = SetUpSmallBattle(*engine, 12, 12);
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
            return engine;
        });
        // No game folder here: the window and its unit-sound table each report the
        // missing "sounds.dat".
        TestPrompts().ExpectBox(IDOK);
        TestPrompts().ExpectBox(IDOK);
        // Sounds are asked for and never played (there are no sound files here).
        auto old_player = ApplWindow::SetSoundPlayerFactory([] { return std::make_unique<SilentPlayer>(); });
        window_ = std::make_unique<CommandWindow>(false, 0);
        ApplWindow::SetEngineFactory(old);
        ApplWindow::SetSoundPlayerFactory(old_player);
        window_->Create();
        // No animations: the effects of a fire or melee cost nothing.
        old_sound_ = OptionRegistry::GetInt("sound");
        OptionRegistry::SetValue("sound", 0);
        window_->resize(900, 600);
        window_->show();
        window_->SetBeepHook([this] { ++beeps_; });
        // Reports in boxes unless a test asks for them on the map.
        battle_->SetOnMapReports(false);
        window_->View().SetRedrawObserver([this](const QRect& r) { redraws_.push_back(r); });
        // No key is held unless a test holds one: without a window system the
        // application takes the modifiers of the last key event it saw, which
        // may be an earlier test's Alt.
        HoldAlt(false);
        TestPrompts().Clear();
    }
    ~CommandTest() override
    {
        SetModifierProvider({});
        UnitsMenu::SetPathTimeLimit(UnitsMenu::kPathTimeLimit);
        OptionRegistry::SetValue("sound", old_sound_);
        window_->Destroy();
        EXPECT_TRUE(TestPrompts().Unexpected().empty())
            << "a box nobody expected: " << TestPrompts().Unexpected().front().text;
        TestPrompts().Clear();
    }

    CommandEngine& E() { return *battle_; }
    CommandWindow& W() { return *window_; }

    Counter& Put(int c, int r, Item* item, Direction facing = Direction::Up, uint32_t flags = 0)
    {
        return battle_->Stack(c, r).Add(MakeCounter(item, facing, flags))->data;
    }
    // Spotting brought up to date, the hex made current with those panel rows selected.
    void Select(HexCoor hex, std::vector<int> rows)
    {
        battle_->UpdateAll();
        window_->SetHexRange(hex.column, hex.row, rows.data(), int(rows.size()));
        window_->SetChanged(false);
        redraws_.clear();
    }
    std::vector<int> SelectedRows() { return window_->Panel().Selection().SelectedRows(); }
    static void HoldAlt(bool on)
    {
        SetModifierProvider(
            [on] { return on ? Qt::KeyboardModifiers(Qt::AltModifier) : Qt::KeyboardModifiers(); });
    }
    std::string Battle() const { return BattleText(*battle_); }
    std::string Status() const { return window_->StatusLine().toStdString(); }

    // The battle written now equals the golden of the case; KDX_UPDATE_GOLDENS=1
    // writes the golden instead, for review.
    void ExpectGolden(const std::string& name)
    {
        const std::filesystem::path path =
            std::filesystem::path(KDX_TEST_DATA) / "commands" / (name + ".btl");
        EXPECT_MATCHES_GOLDEN(Battle(), path) << name;
    }

    QTemporaryDir logs_;
    ScopedLogPaths log_paths_{logs_.path().toStdString()};
    CommandEngine* battle_ = nullptr;
    SmallOB ob_;
    std::unique_ptr<CommandWindow> window_;
    int beeps_ = 0;
    int old_sound_ = 1;
    std::vector<QRect> redraws_;
};
} // namespace commands_test
