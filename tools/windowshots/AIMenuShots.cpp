// The A/I menu's windows over the demo battle: the leader dialog, the order
// dialog of Commander Control with the proposed order on the map, and the A/I
// action window while the computer plays a side.
#include "AIMenuShots.h"

#include "model/Misc.h"
#include "platform/Prompt.h"
#include "shell/AIAction.h"
#include "shell/AIDialogs.h"
#include "shell/Commands.h"
#include "shell/GameEngine.h"
#include "shell/MainWindow.h"
#include "shell/OrderDialog.h"
#include "shell/Settings.h"

#include <QCoreApplication>
#include <QListWidget>

#include <cstdio>
#include <string>

namespace
{
// Events handled until `done` holds, at most `rounds` rounds; whether it held.
template <class F> bool SpinUntil(F&& done, int rounds = 20000)
{
    for (int i = 0; i < rounds; ++i) {
        if (done())
            return true;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    return done();
}

// Both sides back to the player, the machine stopped.
void HandBack(MainWindow& window)
{
    window.StopAI();
    for (int side = 0; side < 2; ++side) {
        window.Engine().SetManual(side);
        _isai[side] = false;
    }
}
} // namespace

void AIMenuScenes(MainWindow& window, AnsweringPrompts& prompts,
                  const std::function<void(const QString&, QRect)>& shot)
{
    const QRect frame = window.frameGeometry();
    auto around = [&frame](const QWidget& dialog) { return frame.united(dialog.frameGeometry()); };
    GameEngine& engine = window.Engine();
    const int side = engine.SideToMove();
    OptionRegistry::SetValue("ask", 0);
    OptionRegistry::SetValue("save", 0);
    OptionRegistry::SetValue("sound", 0);
    engine.SetPathTimeLimit(0);
    const uint32_t delays[2] = {Global_Delay, Global_IsAI};

    // The leaders of the side to move, those of an army, corps or division marked.
    std::string leader;
    {
        LeaderDialog leaders(&window, engine, side, window.View().SymbolSheet50());
        for (int row = 0; row < static_cast<int>(leaders.Rows().size()); ++row)
            if (!leaders.IsGreyed(row) && leaders.GetCounter(row).HasFlags(LeaderDialog::kHighCommand)) {
                leaders.ListBox().item(row)->setSelected(true);
                if (leader.empty())
                    leader = leaders.Rows()[static_cast<size_t>(row)].counter.item->Name().Text();
                break;
            }
        leaders.show();
        shot("leader-dialog.png", around(leaders));
        leaders.reject();
    }

    // Commander Control of that leader: the first proposal waits in the order
    // dialog, its order drawn on the map.
    prompts.ScriptDialog("LeaderDialog", [&leader](QDialog& dialog) {
        auto& leaders = static_cast<LeaderDialog&>(dialog);
        for (int row = 0; row < static_cast<int>(leaders.Rows().size()); ++row)
            if (leaders.Rows()[static_cast<size_t>(row)].counter.item->Name().Text() == leader)
                leaders.ListBox().item(row)->setSelected(true);
        return int(QDialog::Accepted);
    });
    OptionRegistry::SetValue("onmap", 1);
    Global_Delay = Global_IsAI = 0;
    // The 2D 50 % art shows the whole order, from the organisation to its objective.
    const int zoom = window.View().Zoom();
    window.TriggerCommand(ID_VIEW_ZOOM_2D_50);
    window.OnCommand(side == 0 ? AIMenu::ID_AI_UNION_SEMI : AIMenu::ID_AI_CONF_SEMI);
    if (OrderDialog* orders = window.Orders();
        orders != nullptr && SpinUntil([&] { return orders->IsPending() || (!window.IsArmed() && !window.InStep()); }) &&
        orders->IsPending()) {
        window.update();
        shot("order-dialog.png", around(*orders));
        orders->OnCancel();
    } else {
        std::fprintf(stderr, "windowshots: no order was proposed\n");
    }
    HandBack(window);
    window.TriggerCommand(ID_VIEW_ZOOM_2D_25 + zoom);

    // The computer plays the side at the default speed, its results in the A/I
    // action window: a few steps in, the window holds the next one.
    OptionRegistry::SetValue("onmap", 0);
    Global_Delay = Global_IsAI = 1024;
    window.OnCommand(side == 0 ? AIMenu::ID_AI_UNION_AUTO : AIMenu::ID_AI_CONF_AUTO);
    if (AIAction* action = window.ActionWindow(); action != nullptr) {
        for (int step = 0; step < 3 && SpinUntil([&] { return action->HoldsStep() || !window.IsArmed(); }) &&
                           action->HoldsStep();
             ++step)
            action->OnStep();
        if (SpinUntil([&] { return action->HoldsStep() || !window.IsArmed(); }) && action->HoldsStep())
            shot("ai-action.png", around(*action));
        else
            std::fprintf(stderr, "windowshots: the action window held no step\n");
    }
    HandBack(window);
    Global_Delay = delays[0];
    Global_IsAI = delays[1];
}
