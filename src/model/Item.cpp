/*
 * Reads and writes the order-of-battle tree as indented text, one item per line. NewItem turns a
 * line's code word into an empty item of the matching class, and that item's Read consumes the
 * rest of the line; an organisation then reads a Begin…End block, building each child the same way
 * and recursing into it. Numbers are bounds-checked as they are read, and old-format values are
 * scaled then, so what is stored and written back is already in current units. Failures go through
 * FailRead or SetReadError. Item paths such as "1.2.3" are resolved by ListSpecIn and FindByPath
 * and built by FindPath; the collect and find methods walk the children recursively.
 */
#include "model/Item.h"

#include "foundation/ReadError.h"
#include "model/Misc.h"
#include "model/Pdata.h"

#include <cctype>
#include <cstring>
#include <istream>
#include <memory>
#include <ostream>
#include <string>

namespace
{
// Both ends are inclusive. Taking 64-bit values lets a 32-bit number times its scale be checked
// without overflow.
bool InRange(int64_t value, int64_t low, int64_t high)
{
    return value >= low && value <= high;
}

// Reads one number of an item line and checks its bounds; `scale` is the
// old-format factor, applied before the check so that the stored value keeps it.
bool ReadNumber(std::istream& in, int32_t& value, int32_t high, int32_t scale = 1)
{
    int32_t read = 0;
    if (!(in >> read))
        return false;
    // Widened before multiplying: 30000 with scale 50 gives 1,500,000, which is over
    // kMaxItemStrength and is refused rather than wrapped.
    int64_t scaled = static_cast<int64_t>(read) * scale;
    if (!InRange(scaled, 0, high))
        return false;
    // Only written once the read and the check have both passed, so a failed call leaves the
    // target as it was.
    value = static_cast<int32_t>(scaled);
    return true;
}

// The weapon character is the next character that is not white space.
bool ReadWeapon(std::istream& in, char& weapon)
{
    char read = ' ';
    // The extraction skips leading white space; the character must then be found in the weapon
    // table.
    if (!(in >> read) || !IsWeaponCode(read))
        return false;
    weapon = read;
    return true;
}

void WriteTabs(std::ostream& out, int depth)
{
    for (int i = 0; i < depth; ++i)
        out << '\t';
}

std::string Lowered(const char* text)
{
    std::string lowered(text);
    // The cast to unsigned char keeps std::tolower away from negative char values, which it is not
    // defined for.
    for (char& c : lowered)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lowered;
}

const char* OrganizationCode(int32_t level)
{
    static const char* const codes[] = {"A", "C", "D", "B"};
    // The level is the index: 0 "A", 1 "C", 2 "D", 3 "B", the same codes NewItem takes. A level
    // outside 0..3 gives "U".
    return InRange(level, kArmy, kBrigade) ? codes[level] : "U";
}

// Kind words of a unit line. "Z", "S", "M" and "G" are older names of
// infantry and are written back as "I"; "E" is guns fixed in place.
bool ParseKindWord(const TextString& word, int32_t& kind, bool& emplaced)
{
    emplaced = false;
    // All five words read as infantry, and KindWord writes infantry as "I", so a read and write
    // turns the older words into "I".
    if (word == "I" || word == "Z" || word == "S" || word == "M" || word == "G")
        kind = kInfantry;
    else if (word == "A")
        kind = kGuns;
    else if (word == "E") {
        kind = kGuns;
        emplaced = true;
    } else if (word == "C")
        kind = kCavalry;
    else if (word == "H")
        kind = kHorseGuns;
    else
        return false;
    return true;
}

const char* KindWord(int32_t kind, bool emplaced)
{
    switch (kind) {
    case kInfantry:
        return "I";
    case kGuns:
        // The emplaced flag only changes the word for guns; other kinds ignore it.
        return emplaced ? "E" : "A";
    case kCavalry:
        return "C";
    case kHorseGuns:
        return "H";
    default:
        return "U";
    }
}

// The count of a "G." code: a plain decimal number, nothing else in the word.
bool ParseGunboatCount(const char* digits, int32_t& count)
{
    // An empty count, as in a bare "G.", is refused.
    if (!*digits)
        return false;
    int64_t value = 0;
    for (const char* p = digits; *p; ++p) {
        if (!std::isdigit(static_cast<unsigned char>(*p)))
            return false;
        value = value * 10 + (*p - '0');
        // Checked after every digit, so a long digit string stops early instead of overflowing:
        // "12" reaches 12 > 6 and fails.
        if (value > kMaxGunboatCount)
            return false;
    }
    // "0" or "00" is refused; leading zeros otherwise pass, so "03" gives 3.
    if (value < 1)
        return false;
    count = static_cast<int32_t>(value);
    return true;
}
} // namespace

Item::Item(int32_t side, CompoundItem* parent, bool old_format)
    : m_side(side), m_parent(parent), m_old_format(old_format)
{
}

Item* Item::FindByPath(std::istream&)
{
    // Only an organisation has children, so a path that goes on below any
    // other item names nothing; taking the item itself would hand a damaged
    // path a different unit.
    SetReadError();
    return nullptr;
}

bool Item::FindPath(const Item* target, std::vector<int>&) const
{
    // A leaf pushes nothing; the organisations above it push the positions.
    return target == this;
}

void Item::CollectItems(List<Item*>& list)
{
    list.Add(this);
}

void Item::CollectOrganizations(List<Item*>&) {}

void Item::FindByName(const char* text, List<Item*>& list)
{
    // Both the name and the search text are lowered first, so the case of either does not matter.
    if (ContainsWord(Lowered(m_name).c_str(), Lowered(text).c_str()))
        list.Add(this);
}

void Item::CollectLeaders(int32_t, List<Item*>&) {}

bool Item::Contains(const Item* other) const
{
    // Walks up from `other` through its parents, so the cost is the depth of `other`; a null
    // `other` gives false.
    for (const Item* item = other; item; item = item->Parent())
        if (item == this)
            return true;
    return false;
}

bool Item::IsFirstChild() const
{
    // An item without a parent is never a first child.
    return m_parent && m_parent->FirstChild() == this;
}

bool Item::ReadName(std::istream& in)
{
    // A line that ends right after its last number has no name; dropping the
    // line feed as the separator would take the next line for the name.
    int next = in.peek();
    if (next == std::char_traits<char>::eof() || next == '\n' || next == '\r')
        return FailRead();
    // Exactly one separator character is dropped; anything after it belongs to the name.
    in.get();
    m_name.GetTextLine(in);
    // A blank name on the file's last line, without a line feed, is still a line.
    if (in.fail() && in.eof() && !in.bad())
        in.clear(std::ios::eofbit);
    // True on success; otherwise the result of FailRead.
    return !in.fail() || FailRead();
}

bool Item::WriteName(std::ostream& out) const
{
    if (out.good())
        out << ' ' << m_name.Text() << '\n';
    return out.good();
}

CompoundItem::CompoundItem(int32_t side, int32_t level, CompoundItem* parent, bool old_format)
    : Item(side, parent, old_format), m_level(level)
{
}

CompoundItem::~CompoundItem()
{
    for (Item* child : m_children)
        delete child;
}

void CompoundItem::AddChild(Item* child)
{
    // The child's parent is set here, so it reports this organisation even if it was made with
    // another; the destructor deletes it.
    child->m_parent = this;
    m_children.Add(child);
}

int CompoundItem::Depth() const
{
    // The outermost organisation has depth 1: in army, corps, division, the division has depth 3.
    int depth = 1;
    for (const CompoundItem* p = Parent(); p; p = p->Parent())
        ++depth;
    return depth;
}

bool CompoundItem::Read(std::istream& in)
{
    if (!ReadName(in))
        return false;
    TextString word;
    // The name line must be followed by the word "Begin" before any child.
    if (!word.Read(in) || word != "Begin")
        return FailRead();
    for (;;) {
        // The end of the file closes every open block, as "End" would.
        if (!word.Read(in))
            return !in.bad() || FailRead();
        if (word == "End")
            return true;
        // The unique_ptr deletes the child on every early return below, so a failed child never
        // leaks.
        std::unique_ptr<Item> child(NewItem(Side(), word, this, IsOldFormat()));
        if (!child)
            return false;
        // A higher organisation inside a lower one (a division in a brigade)
        // breaks the chain of command; one of the same level is allowed.
        if (child->Type() < m_level)
            return FailRead();
        // Only organisation children are counted, so nested organisations read here never go
        // deeper than kMaxItemDepth.
        if (child->IsOrganization() && Depth() >= kMaxItemDepth)
            return FailRead();
        if (!child->Read(in))
            return false;
        // Added only after its own Read succeeded; from here m_children owns it.
        m_children.Add(child.release());
    }
}

bool CompoundItem::Write(std::ostream& out, int depth) const
{
    WriteTabs(out, depth);
    // The children and the Begin/End words are indented one tab deeper than the organisation line.
    // The children's results are not checked; the final out.good() reports any failure.
    out << OrganizationCode(m_level) << ' ' << Name().Text() << '\n';
    WriteTabs(out, depth + 1);
    out << "Begin\n";
    for (const Item* child : m_children)
        child->Write(out, depth + 1);
    WriteTabs(out, depth + 1);
    out << "End\n";
    return out.good();
}

Item* CompoundItem::FindByPath(std::istream& in)
{
    return ListSpecIn(m_children, in);
}

bool CompoundItem::FindPath(const Item* target, std::vector<int>& path) const
{
    if (target == this)
        return true;
    // Positions are 1-based and pushed after the recursive call returns. For the 2nd child of the
    // 3rd child, the path becomes {2, 3}.
    int position = 1;
    for (const Item* child : m_children) {
        if (child->FindPath(target, path)) {
            path.push_back(position);
            return true;
        }
        ++position;
    }
    return false;
}

void CompoundItem::CollectItems(List<Item*>& list)
{
    // Only leaves are collected; organisations add nothing themselves.
    for (Item* child : m_children)
        child->CollectItems(list);
}

void CompoundItem::CollectOrganizations(List<Item*>& list)
{
    // Pre-order: each organisation comes before the organisations below it.
    list.Add(this);
    for (Item* child : m_children)
        child->CollectOrganizations(list);
}

void CompoundItem::FindByName(const char* text, List<Item*>& list)
{
    // A plain case-sensitive substring match on the name.
    if (std::strstr(Name(), text))
        list.Add(this);
    for (Item* child : m_children)
        child->FindByName(text, list);
}

void CompoundItem::CollectLeaders(int32_t side, List<Item*>& list)
{
    // An organisation of another side skips its whole subtree.
    if (side != Side())
        return;
    for (Item* child : m_children)
        child->CollectLeaders(side, list);
}

Item* CompoundItem::FirstChild() const
{
    return m_children.IsEmpty() ? nullptr : m_children.Head()->data;
}

bool CompoundItem::HasLeader() const
{
    for (const Item* child : m_children)
        if (child->Type() == kLeaderItem)
            return true;
    return false;
}

bool CompoundItem::IsAllCavalry() const
{
    for (const Item* child : m_children) {
        int32_t kind = child->Kind();
        // Leaders and wagons have Kind -1 and answer true, so they do not count. Horse guns count
        // as cavalry. An organisation with no children answers true.
        if (kind == kInfantry || kind == kGuns || child->Type() == kGunboatItem || !child->IsAllCavalry())
            return false;
    }
    return true;
}

bool Leader::Read(std::istream& in)
{
    int32_t picture = 0;
    // Line order: command, leadership, picture, then the name.
    if (!ReadNumber(in, m_command, kMaxItemStrength) || !ReadNumber(in, m_leadership, kMaxItemRating) ||
        !ReadNumber(in, picture, kMaxPictureIndex))
        return FailRead();
    SetPicture(picture);
    return ReadName(in);
}

bool Leader::Write(std::ostream& out, int depth) const
{
    WriteTabs(out, depth);
    out << "L " << m_command << ' ' << m_leadership << ' ' << Picture();
    return WriteName(out);
}

void Leader::CollectLeaders(int32_t side, List<Item*>& list)
{
    if (side == Side())
        list.Add(this);
}

bool SupplyType::Read(std::istream& in)
{
    // Old files counted supply in units of 50.
    int32_t scale = IsOldFormat() ? 50 : 1;
    int32_t picture = 0;
    if (!ReadNumber(in, m_supply, kMaxItemStrength, scale) || !ReadNumber(in, picture, kMaxPictureIndex))
        return FailRead();
    SetPicture(picture);
    return ReadName(in);
}

bool SupplyType::Write(std::ostream& out, int depth) const
{
    WriteTabs(out, depth);
    out << "S " << m_supply << ' ' << Picture();
    return WriteName(out);
}

bool UnitItem::Read(std::istream& in)
{
    int32_t strength = 0;
    TextString kind_word;
    int32_t picture = 0;
    // The strength is read raw first: its old-format scale depends on the kind
    // word that follows it.
    if (!(in >> strength) || !ReadNumber(in, m_quality, kMaxItemRating) || !kind_word.Read(in) ||
        !ParseKindWord(kind_word, m_kind, m_emplaced) || !ReadWeapon(in, m_weapon) ||
        !ReadNumber(in, picture, kMaxPictureIndex) || !ReadNumber(in, m_icon, kMaxPictureIndex))
        return FailRead();
    // Old files counted infantry and cavalry in units of 25 men.
    int64_t scale = IsOldFormat() && (m_kind == kInfantry || m_kind == kCavalry) ? 25 : 1;
    // scale is 64-bit, so the product is computed in 64 bits and cannot overflow before the check.
    if (!InRange(strength * scale, 0, kMaxItemStrength))
        return FailRead();
    m_strength = static_cast<int32_t>(strength * scale);
    SetPicture(picture);
    return ReadName(in);
}

bool UnitItem::Write(std::ostream& out, int depth) const
{
    WriteTabs(out, depth);
    // The stored strength is written as it stands, with no old-format scale.
    out << "U " << m_strength << ' ' << m_quality << ' ' << KindWord(m_kind, m_emplaced) << ' ' << m_weapon
        << ' ' << Picture() << ' ' << m_icon;
    return WriteName(out);
}

Gunboat::Gunboat(int32_t side, int32_t count, CompoundItem* parent, bool old_format)
    : Item(side, parent, old_format), m_count(count)
{
}

bool Gunboat::Read(std::istream& in)
{
    int32_t picture = 0;
    if (!ReadNumber(in, m_strength, kMaxItemStrength) || !ReadNumber(in, m_quality, kMaxItemRating) ||
        !ReadWeapon(in, m_weapon) || !ReadNumber(in, picture, kMaxPictureIndex) ||
        !ReadNumber(in, m_icon, kMaxPictureIndex))
        return FailRead();
    SetPicture(picture);
    return ReadName(in);
}

bool Gunboat::Write(std::ostream& out, int depth) const
{
    WriteTabs(out, depth);
    out << 'G';
    // A single boat is written as a bare "G", which NewItem reads back as a count of 1; three
    // boats give "G.3".
    if (m_count != 1)
        out << '.' << m_count;
    out << ' ' << m_strength << ' ' << m_quality << ' ' << m_weapon << ' ' << Picture() << ' ' << m_icon;
    return WriteName(out);
}

Item* NewItem(int32_t side, const char* code, CompoundItem* parent, bool old_format)
{
    if (std::strcmp(code, "A") == 0)
        return new CompoundItem(side, kArmy, parent, old_format);
    if (std::strcmp(code, "C") == 0)
        return new CompoundItem(side, kCorps, parent, old_format);
    if (std::strcmp(code, "D") == 0)
        return new CompoundItem(side, kDivision, parent, old_format);
    if (std::strcmp(code, "B") == 0)
        return new CompoundItem(side, kBrigade, parent, old_format);
    if (std::strcmp(code, "L") == 0)
        return new Leader(side, parent, old_format);
    if (std::strcmp(code, "S") == 0)
        return new SupplyType(side, parent, old_format);
    if (std::strcmp(code, "U") == 0)
        return new UnitItem(side, parent, old_format);
    // A bare "G" is tested before the "G." form, so it is never passed to ParseGunboatCount.
    if (std::strcmp(code, "G") == 0)
        return new Gunboat(side, 1, parent, old_format);
    int32_t count = 0;
    if (std::strncmp(code, "G.", 2) == 0 && ParseGunboatCount(code + 2, count))
        return new Gunboat(side, count, parent, old_format);
    SetReadError();
    return nullptr;
}

Item* ListSpecIn(const List<Item*>& list, std::istream& in)
{
    int32_t n = 0;
    // A position below 1 would make GetAt count from the wrong end.
    if (!(in >> n) || n < 1) {
        SetReadError();
        return nullptr;
    }
    ListNode<Item*>* node = list.GetAt(n);
    if (!node) {
        SetReadError();
        return nullptr;
    }
    // One character after the number is always consumed. A '.' goes on below this item; anything
    // else ends the path. For "1.2 ": 1 is read, the '.' sends "2" to the first item's FindByPath,
    // and the blank ends the path.
    if (in.get() == '.')
        return node->data->FindByPath(in);
    return node->data;
}

bool IsWeaponCode(char code)
{
    // A negative index means the code is not in the weapon table.
    return WeaponIndex(code) >= 0;
}

const char* StrengthUnitName(const Item* item, int32_t n)
{
    bool one = n == 1;
    if (item->Type() == kSupplyItem)
        return one ? "Supply" : "Supplies";
    // Gunboats also answer IsGun, so they are counted in guns; leaders and organisations fall
    // through to men.
    if (item->IsGun())
        return one ? "Gun" : "Guns";
    return one ? "Man" : "Men";
}

const char* UnitTypeName(const Item* item)
{
    // Wagons and gunboats are tested first because their Kind is -1; leaders and organisations end
    // at "Unknown".
    if (item->Type() == kSupplyItem)
        return "Wagons";
    if (item->Type() == kGunboatItem)
        return "Gunboats";
    switch (item->Kind()) {
    case kInfantry:
        return "Infantry";
    case kGuns:
        return "Artillery";
    case kCavalry:
        return "Cavalry";
    case kHorseGuns:
        return "Horse Art";
    default:
        return "Unknown";
    }
}

double GunboatFactor(const Item* item, int32_t n)
{
    static const double factors[] = {0.4, 0.5, 0.6, 0.7, 0.8, 0.9};
    // Three boats give factors[2], which is 0.6; a null item, an item that is not a gunboat, or a
    // count outside 1..6 gives 0.0.
    if (!item || item->Type() != kGunboatItem || n < 1 || n > 6)
        return 0.0;
    return factors[n - 1];
}

TextString ItemExtraText(const Item*)
{
    // The text is always empty, whatever the item.
    return TextString();
}
