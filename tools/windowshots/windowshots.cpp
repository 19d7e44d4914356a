// Drives the game window with events and grabs the screen:
//   windowshots <game folder> <built game folder> <output folder>
// The game runs in a temporary copy of the shipped game folder with the built art.
// Meant for a virtual X display (scripts/windowshots runs it under Xvfb), where
// menus, tool tips and dialogs are real windows of the screen. The settings are
// kept in a temporary folder, so the player's own are never touched.
#include "AIMenuShots.h"
#include "ViewMenuShots.h"

#include "foundation/Logging.h"
#include "platform/Profile.h"
#include "platform/Prompt.h"
#include "shell/FileSelDialog.h"
#include "shell/MainWindow.h"
#include "shell/NewBattleDialogs.h"
#include "shell/PhaseDialog.h"
#include "shell/ReinfDialogs.h"
#include "shell/ReportDialog.h"
#include "shell/RuleDialog.h"
#include "shell/RunKdx.h"
#include "shell/Settings.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTemporaryDir>
#include <QEventLoop>
#include <QTimer>
#include <QToolTip>

#include <QAbstractButton>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace
{
QString g_output;
AnsweringPrompts* g_prompts = nullptr;
int g_failures = 0;

void Settle(int ms = 150)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The screen's part around a window (its frame and what it opened), or the whole screen.
void Shot(const QString& name, QRect area = {})
{
    Settle();
    QScreen* screen = QGuiApplication::primaryScreen();
    QPixmap picture = screen->grabWindow(0);
    if (!area.isNull()) {
        // The picture counts device pixels, the area the window system's.
        const qreal ratio = picture.devicePixelRatio();
        const QRect shown = area.intersected(screen->geometry());
        picture = picture.copy(QRect(shown.topLeft() * ratio, shown.size() * ratio));
    }
    const QString path = g_output + "/" + name;
    if (!picture.save(path)) {
        std::fprintf(stderr, "windowshots: cannot write %s\n", qPrintable(path));
        ++g_failures;
    } else {
        std::printf("%s\n", qPrintable(path));
    }
}

QMenu* SubMenu(QMenu* menu, const QString& title)
{
    for (QAction* action : menu->actions())
        if (action->menu() != nullptr && action->menu()->title() == title)
            return action->menu();
    return nullptr;
}

void Scenes(MainWindow& window)
{
    window.showNormal();
    window.move(0, 0);
    window.resize(1024, 720);
    window.activateWindow();
    Settle(300);
    const QRect frame = window.frameGeometry();

    // The toolbars: every size of the full category set, wrapped to the window,
    // then the map category and the static set.
    const struct {
        int type;
        int category;
        const char* name;
    } bars[] = {{3, 0, "toolbar-small.png"},     {4, 0, "toolbar-medium.png"}, {5, 0, "toolbar-large.png"},
                {4, 5, "toolbar-map.png"},       {4, -1, "toolbar-static.png"}};
    for (const auto& bar : bars) {
        OptionRegistry::SetValue("toolbarcategory", bar.category);
        OptionRegistry::SetValue("toolbartype", bar.type);
        Shot(bar.name, frame);
    }
    OptionRegistry::SetValue("toolbarcategory", 0);
    OptionRegistry::SetValue("toolbartype", 4);

    // The Settings menu open at its Toolbar submenu.
    QMenu* settings = window.menuBar()->findChild<QMenu*>("Settings");
    if (settings != nullptr) {
        window.menuBar()->setActiveAction(settings->menuAction());
        Settle();
        if (QMenu* toolbar = SubMenu(settings, "Toolbar")) {
            settings->setActiveAction(toolbar->menuAction());
            Settle(400);
            toolbar->popup(settings->mapToGlobal(settings->actionGeometry(toolbar->menuAction()).topRight()));
        }
        Shot("settings-menu.png", frame);
        settings->close();
        window.menuBar()->setActiveAction(nullptr);
        Settle();
    }

    // Every other menu of the menu bar open, one picture each ("menu-command.png").
    for (QAction* item : window.menuBar()->actions()) {
        QMenu* menu = item->menu();
        const QString title = item->text().remove('&');
        if (menu == nullptr || title == "Settings")
            continue;
        window.menuBar()->setActiveAction(item);
        Settle(300);
        Shot("menu-" + title.toLower().replace('/', '-') + ".png", frame.united(menu->geometry()));
        menu->close();
        window.menuBar()->setActiveAction(nullptr);
        Settle();
    }

    // The phase box of the battle's first phase, kept open.
    {
        PhaseDialog box(&window, window.Engine());
        box.SetAutoClose(false);
        box.show();
        Settle(300);
        Shot("phase-box.png", frame.united(box.frameGeometry()));
        box.close();
    }

    // The Units menu's lists of the demo: the reinforcements to come and the releases.
    {
        ScheduleDialog scheduled("ScheduleDialog", &window, window.Engine());
        scheduled.show();
        Settle(300);
        Shot("scheduled-dialog.png", frame.united(scheduled.frameGeometry()));
        scheduled.close();
        ReleaseDialog releases("ReleaseDialog", &window, window.Engine());
        releases.show();
        Settle(300);
        Shot("releases-dialog.png", frame.united(releases.frameGeometry()));
        releases.close();
    }

    // A report box counting down.
    ReportDialog report("ReportOKDialog", &window, false);
    report.SetAutoClose(true, 60000);
    report.SetReport("Union fire at Kessick Bridge:\n\n2nd Brigade, 1st Division fires at 12,18.\n"
                     "Confederate losses: 24 men.\nThe target is disrupted.\n",
                     "Fire Results");
    report.show();
    Shot("report-countdown.png", frame);
    report.OnTimer(ReportDialog::kAutoCloseTimer);

    // The rules dialog, locked, with a box's tool tip.
    RuleDialog rules("RuleDialog", &window, static_cast<unsigned>(window.Engine().Rules()), true);
    rules.show();
    Settle(300);
    if (QCheckBox* box = rules.Box(5)) {
        const QPoint at = box->mapToGlobal(QPoint(box->width() / 3, box->height() / 2));
        QCursor::setPos(at);
        QToolTip::showText(at + QPoint(8, 16), box->toolTip(), box, {}, RuleDialog::kTipDuration);
    }
    Shot("rules-dialog.png", frame.united(rules.frameGeometry()).adjusted(0, 0, 40, 300));
    QToolTip::hideText();
    rules.accept();

    // The file selection: the scenarios, then three saved battles newest first.
    namespace fs = std::filesystem;
    const auto now = fs::file_time_type::clock::now();
    const char* saves[] = {"Kessick dawn.btl", "Kessick noon.btl", "bridge held.btl"};
    for (int i = 0; i < 3; ++i) {
        const std::string path = std::string("Saves/") + saves[i];
        std::ofstream out(path, std::ios::binary);
        window.Engine().Write(out);
        out.close();
        fs::last_write_time(path, now - std::chrono::hours(3 - i));
    }
    FileSelDialog selection("FileSelDialog", &window);
    selection.show();
    Settle(300);
    Shot("file-selection-new.png", frame.united(selection.geometry()));
    selection.Button(FileSelDialog::kOldByDate)->click();
    Shot("file-selection-old-by-date.png", frame.united(selection.geometry()));
    selection.reject();

    // Who plays each side, asked before a new scenario is read.
    ChooseDialog choose("ChooseDialog", &window);
    choose.show();
    Settle(300);
    Shot("ai-selection.png", frame.united(choose.geometry()));
    choose.accept();

    ViewMenuScenes(window, [](const QString& name, QRect area) { Shot(name, area); });
    AIMenuScenes(window, *g_prompts, [](const QString& name, QRect area) { Shot(name, area); });
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: windowshots <game folder> <built game folder> <output folder>\n");
        return 2;
    }
    QApplication app(argc, argv);
    g_output = QDir(QString::fromLocal8Bit(argv[3])).absolutePath();
    QDir().mkpath(g_output);
    QTemporaryDir settings;
    SetProfileFolder(settings.path());
    // The introduction and the prompt for a scenario would wait for a person; the
    // demo scenario is named instead.
    WriteProfileInt("Options", "intro", 0);
    WriteProfileInt("Options", "prompt", 0);
    CloseProfile();
    QTemporaryDir home;
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path root(home.path().toStdString());
    fs::copy(argv[1], root, fs::copy_options::recursive, error);
    for (const char* folder : {"Map", "Screens", "Info"}) {
        fs::remove_all(root / folder, error);
        fs::create_directory_symlink(fs::absolute(fs::path(argv[2]) / folder), root / folder, error);
    }
    if (error || !QDir::setCurrent(home.path())) {
        std::fprintf(stderr, "windowshots: cannot make the game folder from %s and %s\n", argv[1], argv[2]);
        return 2;
    }
    QDir().mkpath("Logs");
    AnsweringPrompts prompts;
    SetPromptService(&prompts);
    g_prompts = &prompts;
    QDir().mkpath("Saves");
    const char* arguments[] = {"kdx", "kessick.scn"};
    bool done = false;
    const int code = RunKdx(2, arguments, [&done](MainWindow& window) {
        if (done)
            return;
        done = true;
        Scenes(window);
        // The new scenario counts as changed: closed without the save question.
        window.XCWindow::SetChanged(false);
        window.close();
    });
    SetPromptService(nullptr);
    return code != 0 || !done ? 1 : g_failures;
}
