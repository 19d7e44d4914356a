/*
 * Checks that CreateOptions fills the option registry from the "Options" profile section, and that
 * SaveOptions writes every option back to that section. The tests also check range limits on
 * stored and set values, the bits forced into "rules", and change notifications with their "first"
 * flag. They check validators, replacing an option by registering its name again, and saving after
 * the registry was cleared. Each test goes through the static OptionRegistry, and the fixture
 * empties both the registry and the section around every test so that no state carries over.
 */
#include "model/Misc.h"
#include "platform/Profile.h"
#include "shell/Settings.h"

#include <QSettings>

#include <gtest/gtest.h>

#include <typeinfo>

namespace
{
// A settings file with an empty "Options" section and an empty registry, before
// and after every test.
class SettingsTest : public testing::Test
{
  protected:
    void SetUp() override { Clean(); }
    void TearDown() override { Clean(); }
    // Also called at the start of each loop case so that a value stored for one case cannot leak
    // into the next.
    static void Clean()
    {
        OptionRegistry::Clear();
        DeleteProfileSection("Options");
    }
    static void Store(const char* key, int value) { WriteProfileInt("Options", key, value); }
    // The -12345 fallback lets a test tell a key that was never written from one written as 0.
    static int Stored(const char* key) { return GetProfileInt("Options", key, -12345); }
};

// Maps a table code to the expected typeid name: 'b' is bool and 'u' is unsigned. 'E' picks the
// enum type by key, and 'i', or any 'E' key not listed, falls back to int.
const char* ExpectedType(const std::string& key, char type)
{
    if (type == 'b')
        return typeid(bool).name();
    if (type == 'u')
        return typeid(unsigned).name();
    if (key == "scrollingtype")
        return typeid(ScrollingTypeValue).name();
    if (key == "toolbartype")
        return typeid(ToolBarTypeValue).name();
    if (key == "toolbarcategory")
        return typeid(ToolBarCategoryValue).name();
    if (key == "cursorsize")
        return typeid(CursorSizeValue).name();
    if (key == "hexhighlighttype")
        return typeid(HexHighlightValue).name();
    if (key == "initial")
        return typeid(ZoomLevel).name();
    if (key == "info")
        return typeid(HexInfoPosition).name();
    return typeid(int).name();
}
} // namespace

TEST_F(SettingsTest, EveryKeyWithItsTypeAndDefault)
{
    struct Expected {
        const char* key;
        char type;
        int value;
    };
    // With nothing stored, each value is both the current value and the default.
    const Expected table[] = {
        {"backupsaves", 'b', 1}, {"prompt", 'b', 1}, {"save", 'b', 1}, {"ask", 'b', 0}, {"beep", 'b', 1},
        {"blink", 'b', 1}, {"scrollingtype", 'E', 0}, {"altscroll", 'b', 0}, {"smooth", 'b', 0},
        {"wheel", 'b', 1}, {"toolbartype", 'E', 4}, {"toolbarcategory", 'E', 0}, {"cursorsize", 'E', 1},
        {"hexhighlighttype", 'E', 0}, {"contourscolor", 'i', 1}, {"contourswidth", 'i', 2},
        {"handdrawn3Dmap", 'b', 0}, {"highlight", 'b', 0}, {"unitsymbols", 'b', 0}, {"altlabels", 'b', 1},
        {"unitboxescolor", 'b', 1}, {"intro", 'b', 1}, {"continuous", 'b', 0}, {"onmap", 'b', 1},
        {"delay", 'u', 1024}, {"delayisai", 'u', 1024}, {"delayinreplay", 'u', 1024}, {"confirmspeeds", 'b', 0},
        {"encrypt", 'b', 0}, {"sound", 'b', 1}, {"music", 'b', 1}, {"last", 'b', 0}, {"initial", 'E', 3},
        {"info", 'E', 0}, {"leaders", 'b', 1}, {"bases", 'b', 1}, {"carnage", 'b', 1}, {"labels", 'b', 1},
        {"outlines", 'b', 1}, {"slopes", 'b', 1}, {"contours", 'b', 0}, {"colors", 'b', 0},
        {"rules", 'i', 0x06FFFCD4},
    };
    // Pins the row count so that a dropped row cannot go unnoticed; the same 43 is checked against
    // the registry here and against the written keys later.
    ASSERT_EQ(std::size(table), 43u);
    // CreateOptions returns the rules value, which here is the default because nothing is stored.
    EXPECT_EQ(CreateOptions(), 0x06FFFCD4);
    EXPECT_EQ(OptionRegistry::Names().size(), 43u);
    for (const Expected& e : table) {
        SerializedOptionBase* option = OptionRegistry::Find(e.key);
        ASSERT_NE(option, nullptr) << e.key;
        EXPECT_EQ(option->Value(), e.value) << e.key;
        EXPECT_EQ(option->Default(), e.value) << e.key;
        EXPECT_STREQ(option->TypeName(), ExpectedType(e.key, e.type)) << e.key;
    }
    EXPECT_NE(OptionRegistry::Find<ToolBarTypeValue>("toolbartype"), nullptr);
    EXPECT_EQ(RuleTextIds().size(), 28u);
    EXPECT_EQ(RuleTextIds().at(0x100), 1709);    // phase play
    EXPECT_EQ(RuleTextIds().at(0x400000), 1723); // separate melee phase
    EXPECT_EQ(OptionRegistry::Find<int>("toolbartype"), nullptr);
}

TEST_F(SettingsTest, StoredValuesReadAndWriteBack)
{
    Store("beep", 0);
    Store("delay", 256);
    Store("info", 2);
    Store("toolbarcategory", -1);
    Store("contourswidth", 3);
    CreateOptions();
    // Stored values inside their ranges come back unchanged: -1 is a legal toolbarcategory, and
    // stored 2 reads as HEXINFO_TOP.
    EXPECT_FALSE(OptionRegistry::GetBool("beep"));
    EXPECT_EQ(OptionRegistry::Find<unsigned>("delay")->Current(), 256u);
    EXPECT_EQ(OptionRegistry::Find<HexInfoPosition>("info")->Current(), HEXINFO_TOP);
    EXPECT_EQ(OptionRegistry::GetInt("toolbarcategory"), -1);
    EXPECT_EQ(OptionRegistry::GetInt("contourswidth"), 3);

    OptionRegistry::SetValue("smooth", 1);
    // SaveOptions takes the three delays from these globals, so the test sets them here and
    // restores them afterwards to keep other tests unaffected.
    uint32_t saved[3] = {Global_Delay, Global_IsAI, Global_Delay_In_Replay};
    Global_Delay = 512;
    Global_IsAI = 2048;
    Global_Delay_In_Replay = 64;
    // Start zoom -1 and zoom 0 leave "initial" at its default because "last" is off.
    SaveOptions(-1, 0);
    Global_Delay = saved[0];
    Global_IsAI = saved[1];
    Global_Delay_In_Replay = saved[2];
    CloseProfile();
    EXPECT_EQ(Stored("smooth"), 1);
    EXPECT_EQ(Stored("delay"), 512);
    EXPECT_EQ(Stored("delayisai"), 2048);
    EXPECT_EQ(Stored("delayinreplay"), 64);
    EXPECT_EQ(Stored("beep"), 0);
    EXPECT_EQ(Stored("info"), 2);
    Profile().beginGroup("Options");
    // SaveOptions writes all 43 keys, not only the ones that changed.
    EXPECT_EQ(Profile().childKeys().size(), 43);
    Profile().endGroup();
}

TEST_F(SettingsTest, EnumerationsAndIndexesAreKeptInRange)
{
    struct Case {
        const char* key;
        int stored;
        int expected;
    };
    // Each row stores a value, expects it clamped, then sets it again. toolbartype is held to
    // 0..5, toolbarcategory to -1..6, contourswidth to 1..3 and info to 0..3, so 9 becomes 5 and
    // -3 becomes 0. The last row is already in range and stays 3.
    const Case cases[] = {
        {"toolbartype", 9, 5},      {"toolbartype", -3, 0},     {"toolbarcategory", 7, 6},
        {"toolbarcategory", -2, -1}, {"scrollingtype", 3, 2},    {"scrollingtype", -1, 0},
        {"cursorsize", 9, 2},       {"cursorsize", -1, 0},      {"hexhighlighttype", 5, 1},
        {"contourscolor", 12, 3},   {"contourscolor", -4, 0},   {"contourswidth", 0, 1},
        {"contourswidth", 7, 3},    {"initial", 5, 4},          {"initial", -1, 0},
        {"info", 4, 3},             {"info", -9, 0},            {"toolbartype", 3, 3},
    };
    for (const Case& c : cases) {
        Clean();
        Store(c.key, c.stored);
        CreateOptions();
        EXPECT_EQ(OptionRegistry::GetInt(c.key), c.expected) << c.key << " stored " << c.stored;
        OptionRegistry::SetValue(c.key, c.stored); // a change is held to the range too
        EXPECT_EQ(OptionRegistry::GetInt(c.key), c.expected) << c.key << " set " << c.stored;
    }
}

TEST_F(SettingsTest, RulesAlwaysCarryTheForcedBits)
{
    // 0x06EFFCD4 with bit 20 (0x00100000) set is 0x06FFFCD4, which is what CreateOptions must
    // return.
    Store("rules", 0x06EFFCD4); // without bit 20
    int previous = -1;
    int current = -1;
    EXPECT_EQ(CreateOptions(), 0x06FFFCD4);
    auto* rules = OptionRegistry::Find<int>("rules");
    rules->SetOnChange([&](int p, int c, bool) {
        previous = p;
        current = c;
    });
    EXPECT_EQ(rules->Current(), 0x06FFFCD4);
    // Previous keeps the value as read from the profile, while Current holds the value with the
    // forced bit added.
    EXPECT_EQ(rules->Previous(), 0x06EFFCD4);
    SaveOptions(-1, 0);
    EXPECT_EQ(Stored("rules"), 0x06FFFCD4);
    // A later SetValue is not forced: the callback sees 0 as the new current value.
    OptionRegistry::SetValue("rules", 0);
    EXPECT_EQ(previous, 0x06FFFCD4);
    EXPECT_EQ(current, 0);
}

TEST_F(SettingsTest, FirstNotificationSaysSo)
{
    CreateOptions();
    auto* music = OptionRegistry::Find<bool>("music");
    std::vector<std::tuple<bool, bool, bool>> calls;
    music->SetOnChange([&](bool previous, bool current, bool first) { calls.emplace_back(previous, current, first); });
    // NotifyAll reports the unchanged value with first set to true, so previous and current are
    // both true.
    OptionRegistry::NotifyAll();
    OptionRegistry::Toggle("music");
    OptionRegistry::SetValue("music", 1);
    // The value goes from true to false with Toggle and from false to true with SetValue. ResetAll
    // still notifies even though the value already equals the default, and previous stays false.
    OptionRegistry::ResetAll(); // back to the default (on): previous stays
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0], std::make_tuple(true, true, true));
    EXPECT_EQ(calls[1], std::make_tuple(true, false, false));
    EXPECT_EQ(calls[2], std::make_tuple(false, true, false));
    EXPECT_EQ(calls[3], std::make_tuple(false, true, false));
}

TEST_F(SettingsTest, ARefusingValidatorStopsChangesButNotTheReset)
{
    Store("sound", 0);
    CreateOptions();
    auto* sound = OptionRegistry::Find<bool>("sound");
    int notified = 0;
    sound->SetOnChange([&](bool, bool, bool) { ++notified; });
    // The validator blocks SetValue, which returns false, and blocks Toggle too, and neither one
    // notifies. ResetAll bypasses the validator, restores the default true and notifies once.
    sound->SetValidator([] { return false; });
    EXPECT_FALSE(OptionRegistry::SetValue("sound", 1));
    OptionRegistry::Toggle("sound");
    EXPECT_FALSE(OptionRegistry::GetBool("sound"));
    EXPECT_EQ(notified, 0);
    OptionRegistry::ResetAll();
    EXPECT_TRUE(OptionRegistry::GetBool("sound"));
    EXPECT_EQ(notified, 1);
}

TEST_F(SettingsTest, LastZoomIsKeptOnlyWhenAskedAndNotForced)
{
    struct Case {
        bool last;
        int start_zoom;
        int expected;
    };
    // With "last" off, the default 3 is stored. With "last" on and a start zoom of 2, the default
    // 3 is still stored. Only "last" on with no start zoom (-1) stores the current zoom, 1.
    for (Case c : {Case{false, -1, 3}, Case{true, 2, 3}, Case{true, -1, 1}}) {
        Clean();
        Store("last", c.last);
        CreateOptions();
        SaveOptions(c.start_zoom, 1);
        EXPECT_EQ(Stored("initial"), c.expected) << c.last << " " << c.start_zoom;
    }
}

TEST_F(SettingsTest, RegisteringANameAgainReplacesTheOption)
{
    // The second registration replaces the first under the same name, so the registry keeps one
    // entry and it now holds an int.
    OptionRegistry::Register(std::make_unique<TypedOption<bool>>("beep", 1, INT_MIN, INT_MAX));
    OptionRegistry::Register(std::make_unique<TypedOption<int>>("beep", 7, INT_MIN, INT_MAX));
    EXPECT_EQ(OptionRegistry::Names().size(), 1u);
    EXPECT_EQ(OptionRegistry::GetInt("beep"), 7);
    EXPECT_EQ(OptionRegistry::Find("none"), nullptr);
    // An unknown name gives null from Find and false from GetBool.
    EXPECT_FALSE(OptionRegistry::GetBool("none"));
}

// Two windows share the settings and the first one deleted clears them: the
// other's end then writes nothing and must not fail.
TEST_F(SettingsTest, SavingAfterTheSettingsWereClearedWritesNothing)
{
    CreateOptions();
    OptionRegistry::Clear();
    const uint32_t saved = Global_Delay;
    Global_Delay = 77;
    SaveOptions(-1, 0);
    Global_Delay = saved;
    // The sentinel shows that no "delay" key was written at all.
    EXPECT_EQ(Stored("delay"), -12345);
}
