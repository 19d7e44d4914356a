/*
 * Checks the order-of-battle item tree loaded from tree.oob. Dotted paths of 1-based positions
 * lead from the top-level list down to each item, and ItemPath gives the same path back. Bad
 * paths, positions and code words return null and set the shared _read_error flag, so each case
 * clears it first. Other tests cover name searches, collections in file order, tree relations, the
 * answers of each item class, the all-cavalry rule and the name helpers.
 */
#include "model/Item.h"

#include "OBTestSupport.h"
#include "foundation/ReadError.h"
#include "model/OB.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace
{
// tree.oob: an army whose first child is a leader and whose second child is a
// corps of two brigades, the Union wagon, a Confederate division with one
// cavalry brigade, and the Confederate wagon.
class ItemTest : public ::testing::Test
{
  protected:
    // Each test gets a freshly loaded tree, so no test sees another's changes.
    void SetUp() override { ASSERT_TRUE(LoadOB(ob, "tree.oob")); }

    Item* At(const char* path)
    {
        Item* item = ob.FindItem(path);
        EXPECT_NE(item, nullptr) << path;
        return item;
    }

    std::vector<std::string> Names(const List<Item*>& list)
    {
        std::vector<std::string> names;
        for (Item* item : list)
            names.push_back(item->Name().Text());
        return names;
    }

    OB ob;
};
} // namespace

TEST_F(ItemTest, PathsResolveBothWays)
{
    struct Case {
        const char* path;
        const char* name;
        int32_t type;
    } cases[] = {
        {"1", "Army of the River", kArmy},
        {"1.1", "Gen. A. Smith", kLeaderItem},
        {"1.2", "First Corps", kCorps},
        {"1.2.2", "2nd Brigade", kBrigade},
        {"1.2.1.3", "Smith's Hill Battery", kUnitItem},
        {"2", "Union Supply Wagon", kSupplyItem},
        {"3.1.3", "2nd Horse", kUnitItem},
        {"4", "Rebel Supply Wagon", kSupplyItem},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        ClearReadError();
        Item* item = ob.FindItem(c.path);
        ASSERT_NE(item, nullptr);
        EXPECT_STREQ(item->Name(), c.name);
        EXPECT_EQ(item->Type(), c.type);
        EXPECT_STREQ(ob.ItemPath(item), c.path);
        EXPECT_FALSE(_read_error);
    }

    // Every item and organisation of the tree comes back from its own path.
    List<Item*> all;
    ob.CollectItems(all);
    List<Item*> organizations;
    ob.CollectOrganizations(organizations);
    all.Copy(organizations);
    // 16 is the 10 items plus the 6 organisations, so every node of the tree must round-trip.
    EXPECT_EQ(all.Length(), 16);
    for (Item* item : all)
        EXPECT_EQ(ob.FindItem(ob.ItemPath(item)), item) << item->Name().Text();
}

TEST_F(ItemTest, PathsThatNameNothingAreReported)
{
    // Each path fails in its own way: position 0, negatives, a position past the children, a child
    // of a leader, empty text or parts, stray dots, trailing text, a leading space or plus sign, a
    // number too big for 32 bits.
    const char* paths[] = {
        "0",    "1.7", "5",  "-1",   "1.-1", "1.0", "1.1.1",       "1.2.1.2.1", "",
        "1..2", "1.",  ".1", "1.2x", " 1",   "+1",  "99999999999", "1.2 3",
    };
    for (const char* path : paths) {
        SCOPED_TRACE(std::string("\"") + path + "\"");
        ClearReadError();
        EXPECT_EQ(ob.FindItem(path), nullptr);
        EXPECT_TRUE(_read_error);
    }

    // An item outside the tree and a null pointer both get the path "0".
    UnitItem stray(0, nullptr, false);
    EXPECT_STREQ(ob.ItemPath(&stray), "0");
    EXPECT_STREQ(ob.ItemPath(nullptr), "0");
}

TEST_F(ItemTest, ListSpecInRefusesPositionsBelowOne)
{
    // A negative position must not reach GetAt, which would answer with the head.
    for (const char* text : {"-2", "0", "x", ""}) {
        SCOPED_TRACE(text);
        ClearReadError();
        std::istringstream in(text);
        // ListSpecIn reads one position from the stream and answers the item at that position in
        // the list, or null with the error set.
        EXPECT_EQ(ListSpecIn(ob.Items(), in), nullptr);
        EXPECT_TRUE(_read_error);
    }
    // The character after the last position is consumed whatever it is.
    std::istringstream in("2 rest");
    EXPECT_EQ(ListSpecIn(ob.Items(), in), ob.Wagon(0));
    // The blank after the 2 is consumed with it, so the next character read is 'r'.
    EXPECT_EQ(in.get(), 'r');
}

TEST_F(ItemTest, NameSearchesFoldCaseOnlyForPlainItems)
{
    // The null put in first is gone afterwards: FindByName replaces the list's contents rather
    // than adding to them.
    List<Item*> found;
    found.Add(nullptr);
    ob.FindByName("hill", found);
    EXPECT_EQ(Names(found), std::vector<std::string>{"Smith's Hill Battery"});

    // A plain item matches in any case, but an organisation only in the exact case: "hill" misses
    // Hillside Division and "brigade" finds no brigade.
    ob.FindByName("Hill", found);
    EXPECT_EQ(Names(found), (std::vector<std::string>{"Smith's Hill Battery", "Hillside Division"}));

    ob.FindByName("brigade", found);
    EXPECT_TRUE(found.IsEmpty());
    ob.FindByName("Brigade", found);
    EXPECT_EQ(Names(found), (std::vector<std::string>{"1st Brigade", "2nd Brigade", "Cavalry Brigade"}));
}

TEST_F(ItemTest, CollectionsWalkTheTreeInFileOrder)
{
    List<Item*> list;
    ob.CollectOrganizations(list);
    // Organisations come depth-first, each before its children, in file order.
    EXPECT_EQ(Names(list), (std::vector<std::string>{"Army of the River", "First Corps", "1st Brigade",
                                                     "2nd Brigade", "Hillside Division", "Cavalry Brigade"}));
    ob.CollectItems(list);
    EXPECT_EQ(list.Length(), 10);
    // GetAt counts from 1, and GetAt(0) answers with the last item collected, the Confederate
    // wagon.
    EXPECT_STREQ(list.GetAt(1)->data->Name(), "Gen. A. Smith");
    EXPECT_STREQ(list.GetAt(0)->data->Name(), "Rebel Supply Wagon");

    // The argument picks the side: 0 gives the two Union leaders, 1 the Confederate one, and 2
    // none.
    ob.CollectLeaders(0, list);
    EXPECT_EQ(Names(list), (std::vector<std::string>{"Gen. A. Smith", "Col. Brown"}));
    ob.CollectLeaders(1, list);
    EXPECT_EQ(Names(list), std::vector<std::string>{"Col. Gray"});
    ob.CollectLeaders(2, list);
    EXPECT_TRUE(list.IsEmpty());
}

TEST_F(ItemTest, TreeRelations)
{
    Item* army = At("1");
    Item* smith = At("1.1");
    Item* corps = At("1.2");
    Item* brigade = At("1.2.1");
    Item* battery = At("1.2.1.3");
    Item* guards = At("1.2.2.1");

    // Contains counts the item itself and any descendant, but not a sibling's children, an
    // ancestor or null.
    EXPECT_TRUE(army->Contains(army));
    EXPECT_TRUE(army->Contains(battery));
    EXPECT_TRUE(corps->Contains(guards));
    EXPECT_FALSE(brigade->Contains(guards));
    EXPECT_FALSE(battery->Contains(brigade));
    EXPECT_FALSE(army->Contains(nullptr));

    EXPECT_TRUE(smith->IsFirstChild());
    EXPECT_FALSE(corps->IsFirstChild());
    EXPECT_FALSE(army->IsFirstChild());
    EXPECT_EQ(army->FirstChild(), smith);
    EXPECT_EQ(battery->FirstChild(), nullptr);
    EXPECT_EQ(guards->Parent()->Parent(), corps);

    // HasLeader holds for the army, whose first child is a leader, and for 1.2.1, but not for the
    // corps, whose two children are both brigades.
    EXPECT_TRUE(army->HasLeader());
    EXPECT_FALSE(corps->HasLeader());
    EXPECT_TRUE(brigade->HasLeader());
    EXPECT_FALSE(battery->HasLeader());
}

TEST_F(ItemTest, VirtualAnswersOfEachClass)
{
    Item* smith = At("1.1");
    Item* regiment = At("1.2.1.2");
    Item* battery = At("1.2.1.3");
    Item* wagon = At("2");
    Item* corps = At("1.2");

    // A leader answers with its own strength, quality and picture, -1 for kind and a blank for
    // weapon, and still counts as fighting.
    EXPECT_EQ(smith->Strength(), 3);
    EXPECT_EQ(smith->Quality(), 4);
    EXPECT_EQ(smith->Picture(), 17);
    EXPECT_EQ(smith->Kind(), -1);
    EXPECT_EQ(smith->Weapon(), ' ');
    EXPECT_TRUE(smith->IsFighting());

    EXPECT_EQ(regiment->Strength(), 420);
    EXPECT_EQ(regiment->Quality(), 3);
    EXPECT_EQ(regiment->Kind(), kInfantry);
    EXPECT_EQ(regiment->Weapon(), 'R');
    EXPECT_EQ(regiment->Icon(), 5);
    EXPECT_FALSE(regiment->IsGun());
    EXPECT_TRUE(battery->IsGun());

    EXPECT_EQ(wagon->Strength(), 500);
    EXPECT_FALSE(wagon->IsFighting());
    EXPECT_EQ(wagon->Count(), 1);
    EXPECT_EQ(wagon->Icon(), 0);

    // An organisation has no strength of its own and does not fight; in this tree side 0 is the
    // Union and side 1 the Confederacy.
    EXPECT_EQ(corps->Strength(), 0);
    EXPECT_FALSE(corps->IsFighting());
    EXPECT_TRUE(corps->IsOrganization());
    EXPECT_EQ(corps->Side(), 0);
    EXPECT_EQ(At("3.1.1")->Side(), 1);
}

TEST(ItemCavalryTest, HorseGunsKeepABrigadeAllCavalryButABatteryDoesNot)
{
    // An empty brigade counts as all cavalry, and leaders, supply wagons and horse guns keep it
    // so.
    CompoundItem brigade(1, kBrigade, nullptr, false);
    EXPECT_TRUE(brigade.IsAllCavalry());

    brigade.AddChild(new Leader(1, &brigade, false));
    for (int i = 0; i < 2; ++i) {
        auto* horse = new UnitItem(1, &brigade, false);
        horse->Set(300, 3, kCavalry, 'c', 8);
        brigade.AddChild(horse);
    }
    EXPECT_TRUE(brigade.IsAllCavalry());

    auto* horse_battery = new UnitItem(1, &brigade, false);
    horse_battery->Set(4, 3, kHorseGuns, 'n', 7);
    brigade.AddChild(horse_battery);
    brigade.AddChild(new SupplyType(1, &brigade, false));
    EXPECT_TRUE(brigade.IsAllCavalry());

    CompoundItem division(1, kDivision, nullptr, false);
    auto* inner = new CompoundItem(1, kBrigade, &division, false);
    division.AddChild(inner);
    EXPECT_TRUE(division.IsAllCavalry());
    auto* battery = new UnitItem(1, inner, false);
    battery->Set(4, 3, kGuns, 'n', 7);
    inner->AddChild(battery);
    // A plain gun battery in the inner brigade spoils it, and the division holding that brigade
    // fails with it; a gunboat spoils it too.
    EXPECT_FALSE(inner->IsAllCavalry());
    EXPECT_FALSE(division.IsAllCavalry());

    brigade.AddChild(new Gunboat(1, 2, &brigade, false));
    EXPECT_FALSE(brigade.IsAllCavalry());
}

TEST(ItemNamesTest, StrengthUnitAndTypeNames)
{
    SupplyType wagon(0, nullptr, false);
    UnitItem infantry(0, nullptr, false);
    infantry.Set(300, 3, kInfantry, 'R', 5);
    UnitItem guns(0, nullptr, false);
    guns.Set(4, 3, kGuns, 'n', 7);
    UnitItem cavalry(0, nullptr, false);
    cavalry.Set(300, 3, kCavalry, 'c', 8);
    UnitItem horse_guns(0, nullptr, false);
    horse_guns.Set(4, 3, kHorseGuns, 'n', 7);
    UnitItem odd(0, nullptr, false);
    odd.Set(4, 3, 9, 'n', 7);
    Gunboat boats(0, 3, nullptr, false);
    Leader leader(0, nullptr, false);

    // The unit name is singular only for 1, so 0 wagons are "Supplies"; guns and gunboats count
    // guns, and the rest, leaders included, count men.
    EXPECT_STREQ(StrengthUnitName(&wagon, 1), "Supply");
    EXPECT_STREQ(StrengthUnitName(&wagon, 0), "Supplies");
    EXPECT_STREQ(StrengthUnitName(&guns, 1), "Gun");
    EXPECT_STREQ(StrengthUnitName(&boats, 2), "Guns");
    EXPECT_STREQ(StrengthUnitName(&infantry, 1), "Man");
    EXPECT_STREQ(StrengthUnitName(&leader, 5), "Men");

    EXPECT_STREQ(UnitTypeName(&wagon), "Wagons");
    EXPECT_STREQ(UnitTypeName(&boats), "Gunboats");
    EXPECT_STREQ(UnitTypeName(&infantry), "Infantry");
    EXPECT_STREQ(UnitTypeName(&guns), "Artillery");
    EXPECT_STREQ(UnitTypeName(&cavalry), "Cavalry");
    EXPECT_STREQ(UnitTypeName(&horse_guns), "Horse Art");
    EXPECT_STREQ(UnitTypeName(&odd), "Unknown");
    EXPECT_STREQ(UnitTypeName(&leader), "Unknown");

    // Gunboat counts 1 to 6 give 0.3 plus 0.1 per boat, from 0.4 to 0.9; 0, 7, any other item and
    // null give 0.
    const double factors[] = {0.0, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 0.0};
    for (int n = 0; n <= 7; ++n)
        EXPECT_EQ(GunboatFactor(&boats, n), factors[n]) << n;
    EXPECT_EQ(GunboatFactor(&guns, 3), 0.0);
    EXPECT_EQ(GunboatFactor(nullptr, 3), 0.0);
    EXPECT_STREQ(ItemExtraText(&infantry), "");
}

TEST(NewItemTest, CodeWordsMakeTheirClasses)
{
    struct Case {
        const char* code;
        int32_t type;
        int32_t count;
    } cases[] = {{"A", kArmy, 1},         {"C", kCorps, 1},       {"D", kDivision, 1},
                 {"B", kBrigade, 1},      {"L", kLeaderItem, 1},  {"S", kSupplyItem, 1},
                 {"U", kUnitItem, 1},     {"G", kGunboatItem, 1}, {"G.3", kGunboatItem, 3},
                 {"G.6", kGunboatItem, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        ClearReadError();
        // The first argument sets the side and the last marks the old format.
        Item* item = NewItem(1, c.code, nullptr, true);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->Type(), c.type);
        EXPECT_EQ(item->Count(), c.count);
        EXPECT_EQ(item->Side(), 1);
        EXPECT_TRUE(item->IsOldFormat());
        EXPECT_FALSE(_read_error);
        delete item;
    }
    // Unknown or lower-case letters, a dot with no count, counts outside 1 to 6 or past 32 bits,
    // trailing text, a missing dot, two letters and empty text all yield null with the error set.
    for (const char* code :
         {"X", "a", "G.", "G.0", "G.-3", "G.7", "G.101", "G.99999999999", "G.3x", "G3", "AA", ""}) {
        SCOPED_TRACE(code);
        ClearReadError();
        EXPECT_EQ(NewItem(0, code, nullptr, false), nullptr);
        EXPECT_TRUE(_read_error);
    }
}
