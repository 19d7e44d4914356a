// The counter list with symbols and the organisation tree on the small order of battle.
#include "PanelTestSupport.h"

#include "panels/IconList.h"
#include "panels/OrgTree.h"

namespace
{
// A list whose rows show the counters of a vector, greyed where asked.
class TestList : public IconList
{
  public:
    TestList(const XCBitmap* symbols, std::vector<const Counter*> counters, std::vector<bool> greyed)
        : IconList(symbols), m_counters(std::move(counters)), m_greyed(std::move(greyed))
    {
        for (std::size_t i = 0; i < m_counters.size(); ++i)
            addItem(QString("row %1").arg(i));
    }
    const Counter* GetCounter(int row) const override { return m_counters[std::size_t(row)]; }
    bool IsGreyed(int row) const override { return m_greyed[std::size_t(row)]; }

  private:
    std::vector<const Counter*> m_counters;
    std::vector<bool> m_greyed;
};

class ListsTest : public PanelTest
{
  protected:
    std::vector<std::string> Row(const IconList& list, int row, bool selected = false, bool focus = false)
    {
        RecordingCanvas dc;
        list.DrawRow(dc, row, QRect(0, 32 * row, 200, 32), selected, focus);
        return dc.Lines();
    }
};

TEST_F(ListsTest, IconListRows)
{
    const Counter plain = MakeCounter(ob_.foot1, Direction::DownRight);
    const Counter disrupted = MakeCounter(ob_.foot2, Direction::Up, kDisrupted);
    const Counter leader = MakeCounter(ob_.colonel, Direction::Up, kDisrupted);
    TestList list(&symbols_, {&plain, &disrupted, &leader, nullptr}, {false, true, false, false});

    // The symbol 5 pixels left of the row, the text from 27 on.
    std::vector<std::string> lines = Row(list, 0);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "cell 2DSymbols50 64,64 32x32 -> -5,0 32x32");
    EXPECT_EQ(lines[2].substr(0, 21), "textbox 27,0 173x32 #");
    // A disrupted unit: the mark, and its text 18 further right, greyed here.
    lines = Row(list, 1);
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[1], "cell 2DSymbols50 192,160 32x32 -> 20,31 32x32");
    EXPECT_EQ(lines[3].substr(0, 21), "textbox 45,32 155x32 ");
    const QColor grey = list.palette().color(QPalette::Disabled, QPalette::Text);
    EXPECT_NE(lines[3].find(grey.name().toStdString()), std::string::npos);
    // A disrupted leader has no mark.
    lines = Row(list, 2);
    EXPECT_EQ(LinesStarting(lines, "cell").size(), 1u);
    // No counter, or a row of -1: nothing at all.
    EXPECT_TRUE(Row(list, 3).empty());
    EXPECT_TRUE(Row(list, -1).empty());
    // Selection fills only the text part, with the highlight colour; focus frames it.
    lines = Row(list, 0, true, true);
    const QColor highlight = list.palette().color(QPalette::Highlight);
    EXPECT_TRUE(Contains(lines, "fill 27,0,200,32 " + highlight.name().toStdString()));
    EXPECT_EQ(LinesStarting(lines, "polyline").size(), 1u);
    // Without a symbol sheet only the text is drawn.
    TestList bare(nullptr, {&plain}, {false});
    EXPECT_EQ(LinesStarting(Row(bare, 0), "cell").size(), 0u);
    EXPECT_EQ(LinesStarting(Row(bare, 0), "textbox").size(), 1u);
}

TEST_F(ListsTest, UnitListShowsTheHexFromTheTop)
{
    Put(4, 4, ob_.foot1);
    Put(4, 4, ob_.battery);
    UnitList list(battle_, &symbols_);
    EXPECT_EQ(list.GetCounter(0), nullptr); // no hex yet
    list.SetHex(HexCoor{4, 4});
    ASSERT_NE(list.GetCounter(0), nullptr);
    EXPECT_EQ(list.GetCounter(0)->item, ob_.foot1);
    EXPECT_EQ(list.GetCounter(1)->item, ob_.battery);
    EXPECT_EQ(list.GetCounter(2), nullptr);
    EXPECT_EQ(list.GetCounter(-1), nullptr);
    EXPECT_FALSE(list.IsGreyed(0));
    EXPECT_EQ(list.sizeHintForRow(0), -1); // no rows added: the owner adds them
    list.addItem("1st Foot");
    EXPECT_EQ(list.sizeHintForRow(0), IconList::kRowHeight);
}

// The tree's entries, depth first, each as its indent, text and image.
std::vector<std::string> Entries(const OrgTree& tree)
{
    std::vector<std::string> out;
    std::function<void(const QTreeWidgetItem*, int)> walk = [&](const QTreeWidgetItem* entry, int depth) {
        out.push_back(std::string(std::size_t(depth) * 2, ' ') + entry->text(0).toStdString() + " " +
                      std::to_string(OrgTree::EntryImage(entry)));
        for (int i = 0; i < entry->childCount(); ++i)
            walk(entry->child(i), depth + 1);
    };
    for (int i = 0; i < tree.topLevelItemCount(); ++i)
        walk(tree.topLevelItem(i), 0);
    return out;
}

TEST_F(ListsTest, OrganisationTreeOfTheSmallBattle)
{
    OrgTree tree("Organizations", battle_.Ob().Items());
    // Leaders, units, wagons and gunboats get no entries; a brigade is a leaf.
    EXPECT_EQ(Entries(tree), (std::vector<std::string>{"Organizations -1", "  Army of the Ridge -1",
                                                        "    First Brigade -1", "    Second Brigade -1",
                                                        "  Army of the Hills -1"}));
    tree.LoadImageList("Sides", 18, 0xFFFFFF);
    EXPECT_EQ(tree.ImageCount(), 10);
    tree.SetGroupBySide(true);
    tree.SetHideSide(1, true);
    tree.Fill();
    // With grouping the images are the levels; the hidden side's entry stays, empty.
    EXPECT_EQ(Entries(tree), (std::vector<std::string>{"Organizations -1", "  Union 8", "    Army of the Ridge 0",
                                                        "      First Brigade 3", "      Second Brigade 3",
                                                        "  Rebel 9"}));
    EXPECT_TRUE(tree.topLevelItem(0)->isExpanded());
    EXPECT_TRUE(tree.topLevelItem(0)->child(1)->isExpanded());
    // Without grouping the image is the side + 8.
    tree.SetGroupBySide(false);
    tree.SetHideSide(1, false);
    tree.Fill();
    EXPECT_EQ(Entries(tree).back(), "  Army of the Hills 9");
}

TEST_F(ListsTest, FindingAndSelectingEntries)
{
    OrgTree tree("Organizations", battle_.Ob().Items());
    tree.SetHideSide(1, true);
    for (bool map : {false, true}) {
        if (map)
            tree.CreateItemMap();
        tree.Fill();
        SCOPED_TRACE(map);
        QTreeWidgetItem* brigade = tree.FindTreeItem(ob_.brigade2);
        ASSERT_NE(brigade, nullptr);
        EXPECT_EQ(OrgTree::EntryItem(brigade), ob_.brigade2);
        EXPECT_EQ(tree.FindTreeItem(ob_.enemyArmy), nullptr); // hidden
        EXPECT_EQ(tree.FindTreeItem(ob_.foot1), nullptr);     // a unit has no entry
        EXPECT_EQ(tree.SelectedItem(), nullptr);
        brigade->setSelected(true);
        EXPECT_EQ(tree.SelectedItem(), ob_.brigade2);
        tree.clearSelection();
        tree.topLevelItem(0)->setSelected(true); // the root carries no item
        EXPECT_EQ(tree.SelectedItem(), nullptr);
    }
}
} // namespace
