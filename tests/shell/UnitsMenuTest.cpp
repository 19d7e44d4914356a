// The Command menu's layer: the command table with its menus and keys, moves (a
// drop, the keypad, a path, a column), the unit commands' frame and follow-ups,
// the removal, the undo and the selection dialog.
#include "CommandWindow.h"

#include "../EventPoll.h"

#include "model/Counter.h"
#include "model/Item.h"
#include "shell/SelectionDialog.h"

#include <QAction>
#include <QApplication>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <functional>

namespace
{
using commands_test::CommandTest;

class UnitsMenuTest : public CommandTest
{
  protected:
    // The stack of five at (5, 5): the colonel and four units of his brigade.
    void StackOfFive()
    {
        for (Item* item :
             std::initializer_list<Item*>{ob_.colonel, ob_.foot1, ob_.foot2, ob_.foot3, ob_.horse})
            Put(5, 5, item, Direction::Down);
    }
    static QStringList Texts(const QMenu* menu)
    {
        QStringList texts;
        for (QAction* action : menu->actions())
            texts << action->text();
        return texts;
    }
};

TEST_F(UnitsMenuTest, CommandAndMeleeMenusInTheirOrder)
{
    const QMenu* command = W().menuBar()->findChild<QMenu*>("Command");
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(
        Texts(command),
        QStringList({"To Top of Stack\tCtrl+Y", "To Bottom of Stack\tCtrl+Z", "Turn Clockwise\tCtrl+H",
                     "Turn Counterclockwise\tCtrl+F", "About Face\tCtrl+G", "Change Formation\tCtrl+C",
                     "Make Entrenchments\tCtrl+E", "Repair Bridge\tCtrl+R",
                     "Deploy/Recall Skirmishers\tCtrl+S", "Recrew Battery\tCtrl+W", "Spike Battery\tCtrl+K",
                     "Remove From Map\tCtrl+X", "Guns Dialog...\tCtrl+A", "Undo Last Movement\tCtrl+U"}));
    const QMenu* melee = W().menuBar()->findChild<QMenu*>("Melee");
    ASSERT_NE(melee, nullptr);
    EXPECT_EQ(Texts(melee), QStringList({"Begin Melee\tCtrl+I", "Clear Melee\tCtrl+L", "Add to Melee\tCtrl+J",
                                         "Resolve Melee\tCtrl+P", "Show Odds\tCtrl+O"}));
    // No menu title takes an Alt key that a layer binds.
    for (QAction* action : W().menuBar()->actions())
        for (const char* key : {"&F", "&N", "&Z", "&J"})
            EXPECT_FALSE(action->text().contains(key)) << action->text().toStdString();
}

TEST_F(UnitsMenuTest, EveryKeyReachesItsCommand)
{
    constexpr int kCtrl = Qt::ControlModifier;
    constexpr int kPad = Qt::KeypadModifier;
    constexpr int kAlt = Qt::AltModifier;
    const struct {
        int key;
        int modifiers;
        int id;
    } keys[] = {
        {Qt::Key_Y, kCtrl, 301},          {Qt::Key_Z, kCtrl, 302},        {Qt::Key_H, kCtrl, 303},
        {Qt::Key_6, kPad, 303},           {Qt::Key_Right, kPad, 303},     {Qt::Key_PageDown, 0, 303},
        {Qt::Key_F, kCtrl, 304},          {Qt::Key_4, kPad, 304},         {Qt::Key_Left, kPad, 304},
        {Qt::Key_Delete, 0, 304},         {Qt::Key_G, kCtrl, 305},        {Qt::Key_5, kPad, 305},
        {Qt::Key_Clear, kPad, 305},       {Qt::Key_C, kCtrl, 306},        {Qt::Key_0, kPad, 306},
        {Qt::Key_Insert, kPad, 306},      {Qt::Key_E, kCtrl, 307},        {Qt::Key_R, kCtrl, 308},
        {Qt::Key_S, kCtrl, 309},          {Qt::Key_W, kCtrl, 310},        {Qt::Key_K, kCtrl, 311},
        {Qt::Key_X, kCtrl, 312},          {Qt::Key_A, kCtrl, 313},        {Qt::Key_U, kCtrl, 314},
        {Qt::Key_1, kPad, 1601},          {Qt::Key_End, kPad, 1601},      {Qt::Key_1, kPad | kAlt, 1601},
        {Qt::Key_End, kPad | kAlt, 1601}, {Qt::Key_2, kPad, 1602},        {Qt::Key_Down, kPad, 1602},
        {Qt::Key_3, kPad, 1603},          {Qt::Key_PageDown, kPad, 1603}, {Qt::Key_7, kPad, 1604},
        {Qt::Key_Home, kPad, 1604},       {Qt::Key_8, kPad, 1605},        {Qt::Key_Up, kPad, 1605},
        {Qt::Key_9, kPad, 1606},          {Qt::Key_PageUp, kPad, 1606},   {Qt::Key_9, kPad | kAlt, 1606},
        {Qt::Key_Home, 0, 1607},          {Qt::Key_T, kCtrl, 1607},       {Qt::Key_End, 0, 1608},
        {Qt::Key_V, kCtrl, 1608},         {Qt::Key_Space, 0, 1626},       {Qt::Key_I, kCtrl, 401},
        {Qt::Key_L, kCtrl, 402},          {Qt::Key_J, kCtrl, 403},        {Qt::Key_P, kCtrl, 404},
        {Qt::Key_O, kCtrl, 405},
    };
    W().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&W()));
    QWidget* target = W().View().viewport();
    for (const auto& k : keys) {
        W().commands.clear();
        TestPrompts().ExpectBox(IDCANCEL); // the remove question and the odds box
        const auto modifiers = Qt::KeyboardModifiers(k.modifiers);
        if (k.modifiers & kPad) {
            // The window claims a keypad key at the shortcut stage, so that Qt's
            // shortcut map never sees it: under X the map is offered the key
            // without its keypad modifier (KP_2 as 2, KP_Up as Up), where the main
            // block's key would take it. The command runs on the press that follows.
            EXPECT_FALSE(qt_sendShortcutOverrideEvent(target, 0, k.key, modifiers))
                << "key " << k.key << " modifiers " << k.modifiers;
            EXPECT_TRUE(W().commands.empty()) << "key " << k.key << " modifiers " << k.modifiers;
            QKeyEvent press(QEvent::KeyPress, k.key, modifiers, QString());
            QCoreApplication::sendEvent(target, &press);
        } else {
            QTest::keyClick(target, Qt::Key(k.key), modifiers);
        }
        ASSERT_EQ(W().commands.size(), 1u) << "key " << k.key << " modifiers " << k.modifiers;
        EXPECT_EQ(W().commands.front(), k.id) << "key " << k.key << " modifiers " << k.modifiers;
        TestPrompts().Clear();
    }
    // Nor does the shortcut map hold a keypad key, which it could never match there.
    for (QAction* action : W().actions())
        for (const QKeySequence& sequence : action->shortcuts())
            EXPECT_FALSE(sequence[0].keyboardModifiers() & Qt::KeypadModifier)
                << sequence.toString().toStdString();
}

// Every keypad key is the window's at the shortcut stage, also one its table
// gives no command: under X the shortcut map would take it for the main block's
// key of its name (Alt+Numpad - for Alt+-, Numpad . for ., Numpad Del for
// Delete). Such a key does nothing, and no keypad key runs its command while the
// window is disabled (the computer's action holds it), as no shortcut does; nor
// does Tab's hold flip Map Unit Strength then. (The main block's keys need no
// row: Qt's shortcut map never acts in a disabled window.)
TEST_F(UnitsMenuTest, KeypadKeysWithoutACommandAndInADisabledWindowDoNothing)
{
    constexpr int kPad = Qt::KeypadModifier;
    const struct {
        int key;
        int modifiers;
        bool disabled;
    } keys[] = {
        {Qt::Key_Minus, kPad | Qt::AltModifier, false},
        {Qt::Key_Slash, kPad | Qt::AltModifier, false},
        {Qt::Key_Period, kPad, false},
        {Qt::Key_Delete, kPad, false},
        {Qt::Key_Plus, kPad, false},
        {Qt::Key_Enter, kPad, false},
        {Qt::Key_1, kPad | Qt::ControlModifier | Qt::AltModifier, false},
        {Qt::Key_6, kPad, true},
        {Qt::Key_Right, kPad, true},
        {Qt::Key_2, kPad | Qt::AltModifier, true},
        {Qt::Key_Tab, 0, true},
    };
    W().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&W()));
    QWidget* target = W().View().viewport();
    for (const auto& k : keys) {
        const auto modifiers = Qt::KeyboardModifiers(k.modifiers);
        W().commands.clear();
        W().setEnabled(!k.disabled);
        if (k.modifiers & kPad) {
            QKeyEvent claim(QEvent::ShortcutOverride, k.key, modifiers, QString());
            claim.ignore();
            QCoreApplication::sendEvent(target, &claim);
            EXPECT_TRUE(claim.isAccepted()) << "key " << k.key << " modifiers " << k.modifiers;
            QKeyEvent press(QEvent::KeyPress, k.key, modifiers, QString());
            QCoreApplication::sendEvent(target, &press);
        } else {
            // Tab, whose hold the window takes before Qt's focus chain.
            const bool strength = W().View().MapUnitStrength();
            QKeyEvent press(QEvent::KeyPress, k.key, modifiers, QString("\t"));
            QCoreApplication::sendEvent(target, &press);
            EXPECT_EQ(W().View().MapUnitStrength(), strength);
            EXPECT_FALSE(W().Panel().TabHeld());
            QKeyEvent release(QEvent::KeyRelease, k.key, modifiers, QString("\t"));
            QCoreApplication::sendEvent(target, &release);
        }
        EXPECT_TRUE(W().commands.empty()) << "key " << k.key << " modifiers " << k.modifiers;
    }
    W().setEnabled(true);
}

// F10, and Alt pressed and released with nothing between, open the first menu of
// the bar; Alt with a key or a click between is that key's or click's, and a
// disabled window (the computer's action holds it) opens nothing, as no shortcut
// acts there. The opening after Alt waits for the events already queued: a
// queued mark behind it tells when it would have come.
TEST_F(UnitsMenuTest, F10AndAltAloneOpenTheFirstMenu)
{
    W().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&W()));
    QMenuBar* bar = W().menuBar();
    QMenu* first = bar->actions().front()->menu();
    ASSERT_NE(first, nullptr);
    QWidget* target = W().View().viewport();
    const auto alt_around = [target](const std::function<void()>& between) {
        QTest::keyPress(target, Qt::Key_Alt, Qt::AltModifier);
        between();
        QTest::keyRelease(target, Qt::Key_Alt, Qt::NoModifier);
    };
    const struct {
        const char* name;
        std::function<void()> input;
        bool disabled;
        bool opens;
    } cases[] = {
        {"F10", [target] { QTest::keyClick(target, Qt::Key_F10); }, false, true},
        {"Alt alone", [&] { alt_around([] {}); }, false, true},
        {"Alt with a key",
         [&] { alt_around([target] { QTest::keyClick(target, Qt::Key_K, Qt::AltModifier); }); }, false,
         false},
        {"Alt with a command's key",
         [&] { alt_around([target] { QTest::keyClick(target, Qt::Key_F6, Qt::AltModifier); }); }, false,
         false},
        {"Alt with a click",
         [&] { alt_around([target] { QTest::mouseClick(target, Qt::RightButton, Qt::AltModifier); }); },
         false, false},
        {"F10 in a disabled window", [target] { QTest::keyClick(target, Qt::Key_F10); }, true, false},
        {"Alt alone in a disabled window", [&] { alt_around([] {}); }, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        W().setEnabled(!c.disabled);
        c.input();
        bool marked = false;
        QMetaObject::invokeMethod(
            &W(), [&marked] { marked = true; }, Qt::QueuedConnection);
        ASSERT_TRUE(PumpEventsUntil([&] { return marked; }));
        EXPECT_EQ(first->isVisible(), c.opens);
        EXPECT_EQ(bar->activeAction() != nullptr, c.opens);
        // The menu closed, and the bar's keyboard given back to the map.
        first->close();
        target->setFocus();
        ASSERT_TRUE(PumpEventsUntil([&] { return !first->isVisible() && !bar->hasFocus(); }));
        W().setEnabled(true);
    }
}

// Escape that closes the last open menu gives the keyboard back to the map, also
// after the arrows moved to another title: the next function key is the window's
// at once (F9, Pause), and the arrows scroll the map rather than open a menu.
TEST_F(UnitsMenuTest, EscapeFromTheLastMenuGivesTheKeysBackToTheMap)
{
    W().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&W()));
    QMenuBar* bar = W().menuBar();
    const QList<QAction*> titles = bar->actions();
    ASSERT_GE(titles.size(), 2);
    QWidget* map = &W().View();
    map->setFocus();
    for (const int across : {0, 1}) {
        SCOPED_TRACE(across ? "F10, Right, Escape" : "F10, Escape");
        QTest::keyClick(map, Qt::Key_F10);
        ASSERT_TRUE(PumpEventsUntil([&] { return titles[0]->menu()->isVisible(); }));
        if (across) {
            QTest::keyClick(titles[0]->menu(), Qt::Key_Right);
            ASSERT_TRUE(PumpEventsUntil([&] { return titles[1]->menu()->isVisible(); }));
        }
        QTest::keyClick(titles[across]->menu(), Qt::Key_Escape);
        // The window's keyboard is the map's again. (The offscreen platform leaves
        // the closed menu's window active: the window is made active again.)
        ASSERT_TRUE(PumpEventsUntil(
            [&] { return !titles[across]->menu()->isVisible() && W().focusWidget() == map; }));
        W().activateWindow();
        ASSERT_TRUE(PumpEventsUntil(
            [&] { return QApplication::activeWindow() == &W() && QApplication::focusWidget() != nullptr; }));
        ASSERT_EQ(QApplication::focusWidget(), map);
        EXPECT_EQ(bar->activeAction(), nullptr);
        W().commands.clear();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F9);
        EXPECT_EQ(W().commands, std::vector<int>{AIMenu::ID_PAUSE});
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        EXPECT_EQ(bar->activeAction(), nullptr);
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    }
}

TEST_F(UnitsMenuTest, MoveEdgeCases)
{
    StackOfFive();
    Put(9, 9, ob_.foot4);
    // A drop on the current hex asks for a path and gets none.
    Select({5, 5}, {1, 2});
    const std::string before = Battle();
    W().OnDropMove({5, 5});
    EXPECT_EQ(Status(), "There is no direct path to specified hex");
    // Nothing selected.
    Select({5, 5}, {});
    W().OnDropMove({5, 7});
    EXPECT_EQ(Status(), "No units have been selected");
    // A keypad move off the map does nothing and shows nothing.
    Select({0, 0}, {});
    W().ShowStatus();
    const std::string normal = Status();
    W().OnCommand(UnitsMenu::ID_MOVE_UP);
    EXPECT_EQ(Status(), normal);
    EXPECT_EQ(Battle(), before);
    EXPECT_FALSE(W().IsChanged());
}

// Spotting looks at the enemy behind a forest wall and is blocked: no fire was
// refused, so no hex is drawn while the engine names it as blocking the line of
// sight, after a keypad move, a drop, a drop along a path or at the next phase's
// start.
TEST_F(UnitsMenuTest, SpottingMarksNoLineOfSightBlock)
{
    int marked = 0;
    W().View().SetRedrawObserver([&](const QRect& r) {
        const HexCoor b = E().BlockingHex();
        if (E().OnMap(b.column, b.row) && r.contains(W().View().HexX(b.column, b.row), W().View().HexY(b.column, b.row)))
            ++marked;
    });
    const struct {
        const char* name;
        HexCoor to;
        std::function<void()> move;
    } moves[] = {
        {"keypad", {5, 6}, [this] { W().OnCommand(UnitsMenu::ID_MOVE_DOWN); }},
        {"drop", {5, 6}, [this] { W().OnDropMove({5, 6}); }},
        {"path", {5, 8}, [this] { W().OnDropMove({5, 8}); }},
        {"the next phase's spotting", {5, 5}, [this] { W().OnCommand(ID_NEXT_PHASE); }},
    };
    for (const auto& c : moves) {
        SCOPED_TRACE(c.name);
        for (int col = 0; col < 12; ++col)
            for (int row = 0; row < 12; ++row)
                E().Stack(col, row).Clear();
        for (int row = 0; row < 12; ++row)
            E().SetTerrain(7, row, TerrainForest);
        Put(5, 5, ob_.foot1, Direction::Down);
        Put(9, 6, ob_.rifles);
        Put(9, 8, ob_.enemyBattery);
        Select({5, 5}, {0});
        marked = 0;
        c.move();
        ASSERT_EQ(StackItems(E(), c.to.column, c.to.row), (std::vector<const Item*>{ob_.foot1})) << Status();
        EXPECT_EQ(marked, 0);
        EXPECT_TRUE(E().BlockingHex().IsNone());
    }
    W().View().SetRedrawObserver([this](const QRect& r) { redraws_.push_back(r); });
}

TEST_F(UnitsMenuTest, KeypadMoveMovesTheSelectionAndSelectsItThere)
{
    StackOfFive();
    Select({5, 5}, {1, 2});
    W().OnCommand(UnitsMenu::ID_MOVE_DOWN);
    EXPECT_EQ(W().View().CurrentHex(), HexCoor(5, 6));
    EXPECT_EQ(SelectedRows(), (std::vector<int>{0, 1}));
    EXPECT_TRUE(W().IsChanged());
    EXPECT_EQ(StackItems(E(), 5, 6), (std::vector<const Item*>{ob_.foot1, ob_.foot2}));
    ExpectGolden("keypad-move");
}

// The drop and the keypad steps share one golden: a path move is the same moves
// made hex by hex.
TEST_F(UnitsMenuTest, ADropAlongAPathMovesHexByHex)
{
    StackOfFive();
    Select({5, 5}, {1});
    W().OnDropMove({5, 8});
    ASSERT_EQ(W().View().CurrentHex(), HexCoor(5, 8)) << Status();
    ExpectGolden("path-move");
}

TEST_F(UnitsMenuTest, TheSameStepsByKeypad)
{
    StackOfFive();
    Select({5, 5}, {1});
    W().ClearOld();
    for (int i = 0; i < 3; ++i)
        W().OnCommand(UnitsMenu::ID_MOVE_DOWN);
    ASSERT_EQ(W().View().CurrentHex(), HexCoor(5, 8)) << Status();
    ExpectGolden("path-move");
}

// What a side has seen stays seen: an undo puts back the hexes, not the spotting.
std::string WithoutSpotting(const std::string& battle)
{
    std::istringstream in(battle);
    std::string line, kept;
    while (std::getline(in, line))
        if (line.rfind("8 ", 0) != 0)
            kept += line + "\n";
    return kept;
}

TEST_F(UnitsMenuTest, UndoAfterAMoveRestoresTheBattle)
{
    StackOfFive();
    Select({5, 5}, {1, 2});
    W().ClearOld();
    const std::string before = Battle();
    W().OnCommand(UnitsMenu::ID_MOVE_DOWN);
    ASSERT_NE(Battle(), before);
    W().SetChanged(false);
    W().OnCommand(UnitsMenu::ID_UNDO);
    EXPECT_EQ(WithoutSpotting(Battle()), WithoutSpotting(before));
    EXPECT_FALSE(W().IsChanged());

    // Refused with the other side under fog of war, and in a special mode.
    W().OnCommand(UnitsMenu::ID_MOVE_DOWN);
    const std::string moved = Battle();
    E().fog[1] = true;
    W().OnCommand(UnitsMenu::ID_UNDO);
    EXPECT_EQ(Status(), "No movement undo when FOW is in effect");
    E().fog[1] = false;
    EXPECT_EQ(Battle(), moved);
}

TEST_F(UnitsMenuTest, CaptureTextIsCutOnACharacterBoundary)
{
    EXPECT_EQ(UnitsMenu::CaptureText("Battery A"), "Captured: Battery A");
    const std::string names(600, 'x');
    EXPECT_EQ(UnitsMenu::CaptureText(names.c_str()).size(), 511u);
    // Two-byte characters across the limit: the cut never splits one.
    std::string wide;
    for (int i = 0; i < 300; ++i)
        wide += "\xC3\xA9";
    const std::string cut = UnitsMenu::CaptureText(wide.c_str());
    EXPECT_LE(cut.size(), 511u);
    EXPECT_EQ((cut.size() - 10) % 2, 0u);
}

TEST_F(UnitsMenuTest, SelectionDialogPlacementClamp)
{
    const QRect window(0, 0, 800, 600);
    const QSize size(200, 100);
    const struct {
        QPoint cursor;
        QPoint expected;
    } cases[] = {
        {{400, 300}, {300, 250}}, // centred
        {{50, 20}, {0, 0}},       // off the top and left: raised to 0
        {{790, 300}, {600, 250}}, // past the right edge
        {{400, 590}, {300, 500}}, // past the bottom edge
        {{799, 599}, {600, 500}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SelectionDialog::Placement(c.cursor, size, window), c.expected)
            << c.cursor.x() << "," << c.cursor.y();
}
} // namespace

namespace
{
// Each unit command on a fixture made for it: carried out (the battle then equals
// its golden, marked changed) or refused (nothing changed, the text shown).
TEST_F(UnitsMenuTest, UnitCommandsSucceedAndRefuse)
{
    struct Case {
        const char* name;
        int id;
        std::function<void()> setup;
        std::vector<int> rows;
        const char* refusal; // null: carried out
        int box_answer = 0;  // the question's answer, 0 for none
    };
    auto stack = [this] { StackOfFive(); };
    auto battery = [this] {
        Put(5, 5, ob_.battery, Direction::Down, kUncrewed);
        Put(5, 5, ob_.foot1, Direction::Down);
    };
    const Case cases[] = {
        {"to-top", 301, stack, {3}, nullptr},
        {"to-bottom", 302, stack, {1}, nullptr},
        {"turn-clockwise", 303, stack, {1, 2}, nullptr},
        {"turn-counterclockwise", 304, stack, {1}, nullptr},
        {"about-face", 305, stack, {2}, nullptr},
        {"change-formation", 306, stack, {1}, nullptr},
        {"skirmishers", 309, stack, {1}, nullptr},
        {"recrew", 310, battery, {0, 1}, nullptr},
        {"move-forward", 1607, stack, {2}, nullptr},
        {"move-backward", 1608, stack, {2}, nullptr},
        {"spike-cancelled", 311, battery, {0}, "", IDCANCEL},
        {"spike",
         311,
         [this] {
             Put(5, 5, ob_.battery, Direction::Down);
             Put(5, 5, ob_.foot1, Direction::Down);
         },
         {0},
         nullptr,
         IDOK},
        {"remove-no", 312, stack, {1}, "", IDNO},
        {"remove-not-exit", 312, stack, {1}, "Units are not on a valid exit hex", IDYES},
        {"turn-nothing", 303, stack, {}, "*"},
        {"repair-no-bridge", 308, stack, {1}, "*"},
        {"spike-no-crew",
         311,
         [this] { Put(5, 5, ob_.battery, Direction::Down, kUncrewed); },
         {0},
         "No units are available to spike the guns",
         IDOK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int col = 0; col < E().Width(); ++col)
            for (int row = 0; row < E().Height(); ++row)
                E().Stack(col, row).Clear();
        c.setup();
        Select({5, 5}, c.rows);
        if (c.box_answer != 0)
            TestPrompts().ExpectBox(c.box_answer);
        const std::string before = Battle();
        const int beeps = beeps_;
        W().OnCommand(c.id);
        EXPECT_EQ(TestPrompts().UnusedAnswers(), 0u);
        if (c.refusal == nullptr) {
            EXPECT_TRUE(W().IsChanged()) << Status();
            EXPECT_EQ(beeps_, beeps) << Status();
            ExpectGolden(std::string("command-") + c.name);
        } else {
            EXPECT_EQ(Battle(), before);
            EXPECT_FALSE(W().IsChanged());
            if (*c.refusal == '*') {
                EXPECT_EQ(beeps_, beeps + 1) << Status();
            } else if (*c.refusal != '\0') {
                EXPECT_EQ(Status(), c.refusal);
            }
        }
        TestPrompts().Clear();
    }
}

TEST_F(UnitsMenuTest, RemoteControlRefusesEveryCommandButUndo)
{
    StackOfFive();
    Select({5, 5}, {1});
    W().local_control = false;
    const std::string before = Battle();
    const struct {
        int id;
        const char* text;
    } cases[] = {
        {301, "Cannot change units while under Remote Control"},
        {302, "Cannot change units while under Remote Control"},
        {303, "Cannot move units while under Remote Control"},
        {306, "Cannot change formation while under Remote Control"},
        {307, "Cannot toggle entrenchments while under Remote Control"},
        {308, "Cannot make repair while under Remote Control"},
        {309, "Cannot change Skirmishers while under Remote Control"},
        {310, "May not recrew units under Remote Control"},
        {311, "May not spike units under Remote Control"},
        {312, "May not remove units under Remote Control"},
        {313, "Guns dialog is not available under Remote Control"},
        {1601, "Cannot move units while under Remote Control"},
        {1608, "Cannot move units while under Remote Control"},
        {1626, "Selection Dialog is not available under Remote Control"},
        {401, "Cannot begin melee when under Remote Control"},
        {402, "Cannot clear melee when under Remote Control"},
        {403, "Cannot add to melee when under Remote Control"},
        {404, "Cannot resolve melee when under Remote Control"},
    };
    for (const auto& c : cases) {
        W().OnCommand(c.id);
        EXPECT_EQ(Status(), c.text) << c.id;
    }
    W().OnDropMove({5, 7});
    EXPECT_EQ(Status(), "Cannot move units while under Remote Control");
    W().AutoFire({5, 2});
    EXPECT_EQ(Status(), "Cannot fire while under Remote Control");
    EXPECT_EQ(Battle(), before);
    EXPECT_FALSE(W().IsChanged());
    EXPECT_TRUE(TestPrompts().Boxes().empty());
}

TEST_F(UnitsMenuTest, MoreThan128SelectedRowsMoveTheFirst128)
{
    for (int i = 0; i < 130; ++i)
        Put(5, 5, ob_.colonel, Direction::Down);
    std::vector<int> rows;
    for (int i = 0; i < 130; ++i)
        rows.push_back(i);
    Select({5, 5}, rows);
    W().OnCommand(UnitsMenu::ID_MOVE_DOWN);
    EXPECT_EQ(E().Stack(5, 6).Length(), 128) << Status();
    EXPECT_EQ(E().Stack(5, 5).Length(), 2);
}

TEST_F(UnitsMenuTest, AltTurnsKeypadAndDropMovesIntoColumnMoves)
{
    StackOfFive();
    Select({5, 5}, {1, 2});
    HoldAlt(true);
    W().OnCommand(UnitsMenu::ID_MOVE_DOWN);
    HoldAlt(false);
    ExpectGolden("column-keypad");
}

// A keypad key pressed with Alt is a column move even when Alt is up by the time
// the window handles the key; the held state alone does not make one.
TEST_F(UnitsMenuTest, AKeypadKeysAltIsTheOneItCameWith)
{
    StackOfFive();
    Select({5, 5}, {1, 2});
    HoldAlt(false);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_2, Qt::KeypadModifier | Qt::AltModifier, QString());
    QCoreApplication::sendEvent(W().View().viewport(), &press);
    EXPECT_EQ(HeldModifiers(), Qt::NoModifier);
    ExpectGolden("column-keypad");
}

TEST_F(UnitsMenuTest, AltDropIsTheColumnMoveOfTheKeypad)
{
    StackOfFive();
    Select({5, 5}, {1, 2});
    HoldAlt(true);
    W().OnDropMove({5, 6});
    HoldAlt(false);
    ExpectGolden("column-keypad");
}

TEST_F(UnitsMenuTest, SelectionDialogRowsAndChoice)
{
    StackOfFive();
    Put(5, 5, ob_.battery, Direction::Down);
    Select({5, 5}, {1});
    std::vector<QString> rows;
    TestPrompts().ScriptDialog("SelectionDialog", [&](QDialog& dialog) {
        auto* list = dialog.findChild<QListWidget*>("101");
        for (int i = 0; i < list->count(); ++i)
            rows.push_back(list->item(i)->text());
        EXPECT_TRUE(list->item(1)->isSelected());
        list->clearSelection();
        list->item(2)->setSelected(true);
        list->item(5)->setSelected(true);
        return int(QDialog::Accepted);
    });
    W().OnCommand(UnitsMenu::ID_UNIT_SELECTION);
    EXPECT_EQ(rows,
              (std::vector<QString>{"Col. Baker, First Brigade", "[400R] 1st Foot, First Brigade",
                                    "[300R] 2nd Foot, First Brigade", "[200R] 3rd Foot, First Brigade",
                                    "[250B] 1st Horse, First Brigade", "[6N] Battery A, First Brigade"}));
    EXPECT_EQ(SelectedRows(), (std::vector<int>{2, 5}));

    // Cancel keeps the selection.
    TestPrompts().ScriptDialog("SelectionDialog", [](QDialog& dialog) {
        dialog.findChild<QListWidget*>("101")->clearSelection();
        return int(QDialog::Rejected);
    });
    W().OnCommand(UnitsMenu::ID_UNIT_SELECTION);
    EXPECT_EQ(SelectedRows(), (std::vector<int>{2, 5}));

    // Units of a side under fog of war outside the enemy's zone of control.
    E().fog[0] = true;
    EXPECT_EQ(SelectionDialog::RowText(E(), *E().UnitAt(5, 5, 1), {5, 5}), "Unknown");
    Put(5, 6, ob_.rifles, Direction::Up);
    E().fog[0] = false;
    E().fog[1] = true;
    E().UpdateAll();
    EXPECT_EQ(SelectionDialog::RowText(E(), *E().UnitAt(5, 6, 1), {5, 6}).toStdString(),
              "[???] 1st Rifles, Army of the Hills");
}
} // namespace

namespace
{
TEST_F(UnitsMenuTest, ReactionFireOnlyWhenTheSourceStrengthChanges)
{
    StackOfFive();
    Select({5, 5}, {0}); // the colonel alone: no strength leaves the hex
    W().OnCommand(UnitsMenu::ID_MOVE_DOWN);
    EXPECT_EQ(W().View().CurrentHex(), HexCoor(5, 6)) << Status();
    EXPECT_TRUE(W().reactions.empty());
    Select({5, 5}, {0});
    W().OnCommand(UnitsMenu::ID_MOVE_DOWN);
    EXPECT_EQ(W().reactions, (std::vector<HexCoor>{{5, 6}}));

    // Turning: leaders alone draw none, units do; entrenching always checks.
    // The unit moved in stands on top of the colonel.
    W().reactions.clear();
    Select({5, 6}, {1});
    W().OnCommand(UnitsMenu::ID_TURN_CLOCKWISE);
    EXPECT_TRUE(W().reactions.empty()) << Status();
    Select({5, 6}, {0});
    W().OnCommand(UnitsMenu::ID_TURN_CLOCKWISE);
    EXPECT_EQ(W().reactions, (std::vector<HexCoor>{{5, 6}})) << Status();
}

TEST_F(UnitsMenuTest, APathStopsWhenReactionFireTookEveryMovedUnit)
{
    StackOfFive();
    Select({5, 5}, {1});
    // The fire at the first hex entered eliminates the moving unit.
    W().on_reaction = [this](HexCoor hex, bool) {
        E().Stack(hex.column, hex.row).Clear();
        W().SetHex(hex.column, hex.row);
        return true;
    };
    W().OnDropMove({5, 8});
    EXPECT_EQ(W().reactions, (std::vector<HexCoor>{{5, 6}}));
    EXPECT_TRUE(E().Stack(5, 7).IsEmpty());
    EXPECT_EQ(E().Stack(5, 5).Length(), 4);
}

TEST_F(UnitsMenuTest, ATwoHexDropWhoseFirstStepIsRefusedMovesNothing)
{
    // The other side's units: the path exists, the first move is refused.
    Put(3, 3, ob_.rifles, Direction::Down);
    Select({3, 3}, {0});
    const std::string before = Battle();
    W().OnDropMove({3, 5});
    EXPECT_EQ(Battle(), before);
    EXPECT_FALSE(W().IsChanged());
    EXPECT_EQ(beeps_, 1) << Status();
}

TEST_F(UnitsMenuTest, ASunkShipIsReportedAtTheTorpedoHex)
{
    StackOfFive();
    E().AddHexFlags(8, 2, kHexMine);
    Select({5, 5}, {1});
    // The engine's move leaves the hex of a torpedo attack it made.
    Units::_mine_hex = HexCoor(8, 2);
    W().OnCommand(UnitsMenu::ID_MOVE_DOWN);
    EXPECT_EQ(std::string(W().View().MapText().Text()), "Torpedo! Ship sunk!");
    EXPECT_EQ(W().View().MapTextHex(), HexCoor(8, 2));
    EXPECT_FALSE(E().HasHexFlags(8, 2, kHexMine));
    EXPECT_EQ(Units::_mine_hex, HexCoor(-1, -1));
}
} // namespace
