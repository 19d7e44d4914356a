#pragma once

#include "foundation/List.h"
#include "foundation/TextString.h"

#include <cstdint>
#include <iosfwd>
#include <vector>

class CompoundItem;

// Item types as Item::Type answers them: an organisation answers its level.
enum ItemType : int32_t {
    kArmy = 0,
    kCorps = 1,
    kDivision = 2,
    kBrigade = 3,
    kLeaderItem = 4,
    kUnitItem = 5,
    kSupplyItem = 6,
    kGunboatItem = 7,
};

// Kinds of a combat unit (Item::Kind); -1 for everything that is not a unit.
enum UnitKind : int32_t {
    kInfantry = 0,
    kGuns = 1,
    kCavalry = 2,
    kHorseGuns = 3,
};

// Bounds that a read item must keep. The rules multiply strengths and ratings
// (old formats scale them by 25 or 50 and battle files by 100), so the bounds
// leave room for that in 32 bits; picture and icon numbers index bitmap sheets.
constexpr int32_t kMaxItemStrength = 1000000;
constexpr int32_t kMaxItemRating = 1000;
constexpr int32_t kMaxPictureIndex = 65535;
// GunboatFactor covers one to six boats; a larger group would have the factor
// 0.0, and the fire rules divide by a share of that factor.
constexpr int32_t kMaxGunboatCount = 6;
// Deeper nesting than this is damage, not an order of battle; it also keeps the
// recursive readers and searches far from the end of the stack.
constexpr int kMaxItemDepth = 32;

// One entry of the order-of-battle tree: the fixed description of an
// organisation, leader, unit, wagon or gunboat of one side. What changes during
// a battle lives in the Counter that stands for the item on the map.
class Item
{
  public:
    Item(int32_t side, CompoundItem* parent, bool old_format);
    Item(const Item&) = delete;
    Item& operator=(const Item&) = delete;
    virtual ~Item() = default;

    // 0..3 the organisation level, 4 leader, 5 unit, 6 supply wagons, 7 gunboat.
    virtual int32_t Type() const = 0;
    // Reads the rest of the item's line (and an organisation's block) after its
    // code word. False with the read-error flag set on bad data.
    virtual bool Read(std::istream& in) = 0;
    // Writes the item's line(s) indented by `depth` tabs; whether the stream is good.
    virtual bool Write(std::ostream& out, int depth) const = 0;

    virtual int32_t Icon() const { return 0; }
    // Continues a path after this item's ".": an organisation reads the next
    // position among its children; any other item has none, so the path names nothing.
    virtual Item* FindByPath(std::istream& in);
    // True when `target` is this item or lies below it; the 1-based child
    // positions on the way are pushed onto `path`, innermost first.
    virtual bool FindPath(const Item* target, std::vector<int>& path) const;
    virtual void CollectItems(List<Item*>& list);
    virtual void CollectOrganizations(List<Item*>& list);
    virtual void FindByName(const char* text, List<Item*>& list);
    virtual void CollectLeaders(int32_t side, List<Item*>& list);
    virtual int32_t Strength() const { return 0; }
    virtual int32_t Count() const { return 1; }
    virtual int32_t Quality() const { return 0; }
    virtual char Weapon() const { return ' '; }
    virtual int32_t Kind() const { return -1; }
    virtual bool IsGun() const { return false; }
    virtual Item* FirstChild() const { return nullptr; }
    virtual bool IsFighting() const { return false; }
    virtual bool IsEmplaced() const { return false; }
    virtual bool HasLeader() const { return false; }
    virtual bool IsAllCavalry() const { return true; }

    // True when `other` is this item or lies anywhere below it.
    bool Contains(const Item* other) const;
    // The first child of an organisation that is a Leader is its commander.
    bool IsFirstChild() const;
    bool IsOrganization() const { return Type() <= kBrigade; }

    int32_t Side() const { return m_side; }
    const TextString& Name() const { return m_name; }
    void SetName(const char* name) { m_name = name; }
    CompoundItem* Parent() const { return m_parent; }
    int32_t Picture() const { return m_picture; }
    void SetPicture(int32_t picture) { m_picture = picture; }
    bool IsOldFormat() const { return m_old_format; }

  protected:
    // The name runs from after the one separator character to the end of the line.
    bool ReadName(std::istream& in);
    // One blank, the name and a line feed, when the stream is still good.
    bool WriteName(std::ostream& out) const;

  private:
    friend class CompoundItem;

    int32_t m_side;
    TextString m_name;
    CompoundItem* m_parent;
    int32_t m_picture = 0;
    bool m_old_format;
};

// An organisation: army, corps, division or brigade. It owns its children.
class CompoundItem : public Item
{
  public:
    CompoundItem(int32_t side, int32_t level, CompoundItem* parent, bool old_format);
    ~CompoundItem() override;

    int32_t Type() const override { return m_level; }
    bool Read(std::istream& in) override;
    bool Write(std::ostream& out, int depth) const override;
    Item* FindByPath(std::istream& in) override;
    bool FindPath(const Item* target, std::vector<int>& path) const override;
    void CollectItems(List<Item*>& list) override;
    void CollectOrganizations(List<Item*>& list) override;
    void FindByName(const char* text, List<Item*>& list) override;
    void CollectLeaders(int32_t side, List<Item*>& list) override;
    Item* FirstChild() const override;
    bool HasLeader() const override;
    bool IsAllCavalry() const override;

    int32_t Level() const { return m_level; }
    const List<Item*>& Children() const { return m_children; }
    // Appends a child made with this organisation as its parent and takes it over.
    void AddChild(Item* child);
    // How many organisations enclose this one; the reader bounds the nesting.
    int Depth() const;

  private:
    int32_t m_level;
    List<Item*> m_children;
};

class Leader : public Item
{
  public:
    using Item::Item;

    int32_t Type() const override { return kLeaderItem; }
    bool Read(std::istream& in) override;
    bool Write(std::ostream& out, int depth) const override;
    void CollectLeaders(int32_t side, List<Item*>& list) override;
    int32_t Strength() const override { return m_command; }
    int32_t Quality() const override { return m_leadership; }
    bool IsFighting() const override { return true; }

    void Set(int32_t command, int32_t leadership)
    {
        m_command = command;
        m_leadership = leadership;
    }

  private:
    int32_t m_command = 0;
    int32_t m_leadership = 0;
};

class SupplyType : public Item
{
  public:
    using Item::Item;

    int32_t Type() const override { return kSupplyItem; }
    bool Read(std::istream& in) override;
    bool Write(std::ostream& out, int depth) const override;
    int32_t Strength() const override { return m_supply; }

    void SetSupply(int32_t supply) { m_supply = supply; }

  private:
    int32_t m_supply = 0;
};

// A combat unit: infantry, guns, cavalry or horse guns.
class UnitItem : public Item
{
  public:
    using Item::Item;

    int32_t Type() const override { return kUnitItem; }
    bool Read(std::istream& in) override;
    bool Write(std::ostream& out, int depth) const override;
    int32_t Icon() const override { return m_icon; }
    int32_t Strength() const override { return m_strength; }
    int32_t Quality() const override { return m_quality; }
    char Weapon() const override { return m_weapon; }
    int32_t Kind() const override { return m_kind; }
    bool IsGun() const override { return m_kind == kGuns || m_kind == kHorseGuns; }
    bool IsFighting() const override { return true; }
    bool IsEmplaced() const override { return m_emplaced; }

    void Set(int32_t strength, int32_t quality, int32_t kind, char weapon, int32_t icon,
             bool emplaced = false)
    {
        m_strength = strength;
        m_quality = quality;
        m_kind = kind;
        m_weapon = weapon;
        m_icon = icon;
        m_emplaced = emplaced;
    }

  private:
    int32_t m_strength = 0;
    int32_t m_quality = 0;
    int32_t m_kind = kInfantry;
    char m_weapon = ' ';
    int32_t m_icon = 0;
    bool m_emplaced = false;
};

// One or more gunboats moving and fighting as one counter.
class Gunboat : public Item
{
  public:
    Gunboat(int32_t side, int32_t count, CompoundItem* parent, bool old_format);

    int32_t Type() const override { return kGunboatItem; }
    bool Read(std::istream& in) override;
    bool Write(std::ostream& out, int depth) const override;
    int32_t Icon() const override { return m_icon; }
    int32_t Strength() const override { return m_strength; }
    int32_t Count() const override { return m_count; }
    int32_t Quality() const override { return m_quality; }
    char Weapon() const override { return m_weapon; }
    bool IsGun() const override { return true; }
    bool IsFighting() const override { return true; }

    void Set(int32_t strength, int32_t quality, char weapon, int32_t icon)
    {
        m_strength = strength;
        m_quality = quality;
        m_weapon = weapon;
        m_icon = icon;
    }

  private:
    int32_t m_strength = 0;
    int32_t m_count;
    int32_t m_quality = 0;
    char m_weapon = ' ';
    int32_t m_icon = 0;
};

// Makes an empty item of the class that a code word names ("A", "C", "D", "B",
// "L", "S", "U", "G" or "G." and a boat count). An unknown code sets the
// read-error flag and gives null. The caller owns the result.
Item* NewItem(int32_t side, const char* code, CompoundItem* parent, bool old_format);

// Reads one step of an item path ("2" of "1.2.3") and the character after it,
// then follows the rest of the path below the item it names. Null, with the
// read-error flag set, when the path names nothing.
Item* ListSpecIn(const List<Item*>& list, std::istream& in);

// Whether `code` is one of the weapon codes of the parameter data's weapon table.
bool IsWeaponCode(char code);

// "Man"/"Men", "Gun"/"Guns" or "Supply"/"Supplies" for a strength of n.
const char* StrengthUnitName(const Item* item, int32_t n);
// "Infantry", "Artillery", "Cavalry", "Horse Art", "Wagons", "Gunboats" or "Unknown".
const char* UnitTypeName(const Item* item);
// The share of a gunboat group's strength that n boats bring to bear: 0.4 for
// one boat up to 0.9 for six; 0.0 for anything else.
double GunboatFactor(const Item* item, int32_t n);
// The extra line shown under a unit in the hex panel.
TextString ItemExtraText(const Item* item);
