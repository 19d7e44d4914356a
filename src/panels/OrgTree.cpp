/*
 * Fills a tree widget with the organisations reachable from a list of top-level items, under one
 * root and optionally under one entry per side. Each entry stores its item's address and its image
 * index in item roles, so static readers recover both from any entry. Fill rebuilds everything
 * from scratch. If CreateItemMap was called, each fill also records the first entry of each item,
 * and lookups use that record instead of a tree search. Images come from one bitmap strip cut into
 * equal-width icons.
 */
#include "panels/OrgTree.h"

#include "model/Item.h"
#include "model/Phase.h"
#include "platform/Dib.h"
#include "platform/Xc.h"

#include <QPixmap>

namespace
{
constexpr int kItemRole = Qt::UserRole;
constexpr int kImageRole = Qt::UserRole + 1;
} // namespace

OrgTree::OrgTree(const char* root_text, const List<Item*>& top, QWidget* parent)
    : QTreeWidget(parent), m_root_text(root_text), m_top(top)
{
    setHeaderHidden(true);
    Fill();
}

OrgTree::~OrgTree() = default;

int OrgTree::ItemImage(const Item* item) const
{
    // When grouping by side this uses the item's Type(), otherwise its side plus 8, the same index
    // given to the side entries.
    return m_group_by_side ? item->Type() : item->Side() + 8;
}

void OrgTree::SetHideSide(int side, bool hide)
{
    // Only sides 0 and 1 can be hidden; other values are ignored.
    if (side == 0 || side == 1)
        m_hide[side] = hide;
}

void OrgTree::SetImage(QTreeWidgetItem* entry, int image)
{
    // The index is stored even when no icon exists for it, so EntryImage reads back the index it
    // was given.
    entry->setData(0, kImageRole, image);
    if (image >= 0 && image < int(m_images.size()))
        entry->setIcon(0, m_images[std::size_t(image)]);
    else
        entry->setIcon(0, QIcon());
}

void OrgTree::Fill()
{
    // Old entries are deleted by clear(), so pointers to them must be dropped first.
    if (m_has_map)
        m_map.clear();
    clear();
    auto* root = new QTreeWidgetItem(this, QStringList(QString::fromUtf8(m_root_text ? m_root_text : "")));
    // The root stores no item, so EntryItem returns null for it.
    root->setData(0, kImageRole, -1);
    QTreeWidgetItem* sides[2] = {nullptr, nullptr};
    if (m_group_by_side)
        for (int side = 0; side < 2; ++side) {
            sides[side] = new QTreeWidgetItem(root, QStringList(QString::fromUtf8(SideName(side))));
            SetImage(sides[side], side + 8);
        }
    for (const Item* item : m_top) {
        QTreeWidgetItem* parent = root;
        if (m_group_by_side) {
            const int side = item->Side();
            // When grouping, items of any other side are left out with all their organisations.
            if (side != 0 && side != 1)
                continue;
            parent = sides[side];
        }
        AddItem(item, parent);
    }
    root->setExpanded(true);
    for (QTreeWidgetItem* side : sides)
        if (side)
            side->setExpanded(true);
}

void OrgTree::AddItem(const Item* item, QTreeWidgetItem* parent)
{
    const int side = item->Side();
    // A hidden side's item returns here, so its whole subtree is skipped.
    if ((side == 0 || side == 1) && m_hide[side])
        return;
    // A non-organisation also ends the descent, so organisations below it never appear.
    if (!item->IsOrganization())
        return;
    auto* entry = new QTreeWidgetItem(parent, QStringList(QString::fromUtf8(item->Name().Text())));
    entry->setData(0, kItemRole, QVariant::fromValue(quintptr(item)));
    entry->setData(0, kImageRole, -1);
    if (m_has_map)
        m_map.emplace(item, entry); // an item already stored keeps its first entry
    const int image = ItemImage(item);
    // Without a loaded strip, entries keep image -1 and no icon.
    if (!m_images.empty() && image >= 0)
        SetImage(entry, image);
    if (const auto* organisation = dynamic_cast<const CompoundItem*>(item))
        for (const Item* child : organisation->Children())
            AddItem(child, entry);
}

void OrgTree::LoadImageList(const char* name, int image_width, QRgb mask)
{
    // Cleared first, so a missing file or a zero width leaves no images at all.
    m_images.clear();
    const Dib dib((std::string("Info\\") + name + ".bmp").c_str());
    if (dib.IsEmpty() || image_width <= 0)
        return;
    QImage sheet = XcCreate(dib).convertToFormat(QImage::Format_ARGB32);
    // Every pixel whose RGB equals the mask's RGB, whatever the alpha, becomes fully transparent.
    for (int y = 0; y < sheet.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(sheet.scanLine(y));
        for (int x = 0; x < sheet.width(); ++x)
            if ((line[x] & 0xFFFFFFu) == (mask & 0xFFFFFFu))
                line[x] = 0;
    }
    // Whole icons only. A strip 185 wide cut at 18 gives 10 icons, and the last 5 columns are
    // dropped.
    for (int x = 0; x + image_width <= sheet.width(); x += image_width)
        m_images.emplace_back(QPixmap::fromImage(sheet.copy(x, 0, image_width, sheet.height())));
    setIconSize(QSize(image_width, sheet.height()));
}

void OrgTree::CreateItemMap()
{
    m_has_map = true;
    // The map starts empty; entries built before this call are only found through it after the
    // next Fill.
    m_map.clear();
}

namespace
{
// Searches depth first, parent before children, and returns the first entry carrying the item.
QTreeWidgetItem* Search(QTreeWidgetItem* entry, const Item* item)
{
    if (OrgTree::EntryItem(entry) == item)
        return entry;
    for (int i = 0; i < entry->childCount(); ++i)
        if (QTreeWidgetItem* found = Search(entry->child(i), item))
            return found;
    return nullptr;
}
} // namespace

QTreeWidgetItem* OrgTree::FindTreeItem(const Item* item) const
{
    if (item == nullptr)
        return nullptr;
    if (m_has_map) {
        const auto found = m_map.find(item);
        return found == m_map.end() ? nullptr : found->second;
    }
    // The search starts at the first top-level entry, the root made by Fill.
    return topLevelItemCount() > 0 ? Search(topLevelItem(0), item) : nullptr;
}

const Item* OrgTree::EntryItem(const QTreeWidgetItem* entry)
{
    return entry ? reinterpret_cast<const Item*>(entry->data(0, kItemRole).value<quintptr>()) : nullptr;
}

int OrgTree::EntryImage(const QTreeWidgetItem* entry)
{
    return entry ? entry->data(0, kImageRole).toInt() : -1;
}

void OrgTree::SetItemImage(const Item* item, int image)
{
    if (QTreeWidgetItem* entry = FindTreeItem(item))
        SetImage(entry, image);
}

const Item* OrgTree::SelectedItem() const
{
    const QList<QTreeWidgetItem*> selected = selectedItems();
    // Only the first selected entry counts.
    return selected.isEmpty() ? nullptr : EntryItem(selected.front());
}
