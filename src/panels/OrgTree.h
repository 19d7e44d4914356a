#pragma once

#include "foundation/List.h"

#include <QIcon>
#include <QTreeWidget>

#include <unordered_map>
#include <vector>

class Item;

// The order of battle's organisations (armies, corps, divisions, brigades) as a tree
// under one root entry, optionally with a "Union" and a "Rebel" entry between the
// root and the top-level organisations. Every entry of an organisation carries its
// item, so the owner reads the selected organisation back. The organisation dialog
// and the multi-player dialog's trees derive from it.
class OrgTree : public QTreeWidget
{
    Q_OBJECT

  public:
    // `top` is the order of battle's list of top-level items, not owned.
    OrgTree(const char* root_text, const List<Item*>& top, QWidget* parent = nullptr);
    ~OrgTree() override;

    // The image of an item's entry; a negative one leaves the entry without image.
    // By default the item's level when grouping by side, else its side + 8.
    virtual int ItemImage(const Item* item) const;

    // Rebuilds the tree from the order of battle.
    void Fill();
    // Loads "Info/<name>.bmp" as images of the given width whose mask colour is
    // transparent, and uses them for the entries. A missing file leaves the tree
    // without images.
    void LoadImageList(const char* name, int image_width, QRgb mask);
    int ImageCount() const { return int(m_images.size()); }
    // Entries are then found through a map from item to entry, which later fills keep.
    void CreateItemMap();
    bool HasItemMap() const { return m_has_map; }
    // The entry of an item: through the map when there is one (the first entry
    // stored for the item), else by a depth-first search; null when none.
    QTreeWidgetItem* FindTreeItem(const Item* item) const;
    // The item of the selected entry; null when none is selected or it carries none.
    const Item* SelectedItem() const;
    // The item an entry carries; null for the root and the side entries.
    static const Item* EntryItem(const QTreeWidgetItem* entry);
    // The image index an entry was given, -1 for none.
    static int EntryImage(const QTreeWidgetItem* entry);
    // Gives the item's entry another image (none when the item has no entry).
    void SetItemImage(const Item* item, int image);

    void SetGroupBySide(bool on) { m_group_by_side = on; }
    bool GroupBySide() const { return m_group_by_side; }
    // Items of a hidden side are left out with their whole subtree.
    void SetHideSide(int side, bool hide);

  private:
    void AddItem(const Item* item, QTreeWidgetItem* parent);
    void SetImage(QTreeWidgetItem* entry, int image);

    const char* m_root_text;
    const List<Item*>& m_top;
    std::vector<QIcon> m_images;
    bool m_has_map = false;
    std::unordered_map<const Item*, QTreeWidgetItem*> m_map;
    bool m_group_by_side = false;
    bool m_hide[2] = {false, false};
};
