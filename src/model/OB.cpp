/*
 * Reads, writes and searches the order of battle, a list of top-level item trees that the OB owns
 * and deletes. Read clears the OB, then ReadItems parses a version line and records of side word,
 * item code and item body, adding each item through AddItem. AddItem also records each side's
 * top-level supply wagon. Write mirrors that format and adds a default wagon for a side without
 * one, since ReadItems refuses a file missing either. ItemPath and FindItem turn items into dotted
 * position text and back.
 */
#include "model/OB.h"

#include "foundation/Logging.h"
#include "foundation/ReadError.h"
#include "foundation/SafeFile.h"

#include <istream>
#include <limits>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// A path is positions joined by dots: digits, single dots between them.
bool IsPathText(const char* text)
{
    // An empty text or a leading dot is refused, and each dot must be followed by another
    // character that is not a dot. So "1.2" passes, while "1..2" and "1." fail.
    if (!*text || *text == '.')
        return false;
    for (const char* p = text; *p; ++p) {
        bool digit = *p >= '0' && *p <= '9';
        if (!digit && !(*p == '.' && p[1] && p[1] != '.'))
            return false;
    }
    return true;
}

// Writes a default wagon line for a side that has none of its own.
void WriteDefaultWagon(std::ostream& out, int32_t side, const char* name)
{
    // The wagon written for a side without one carries a supply of 500.
    SupplyType wagon(side, nullptr, false);
    wagon.SetSupply(500);
    wagon.SetName(name);
    wagon.Write(out, 0);
}
} // namespace

void OB::Clear()
{
    // The wagon pointers point into the deleted items, so they are reset along with the list.
    for (Item* item : m_items)
        delete item;
    m_items.Clear();
    m_union_wagon = nullptr;
    m_confederate_wagon = nullptr;
}

bool OB::Read(std::istream& in)
{
    TraceScope trace(1, "OB::Read");
    Clear();
    if (ReadItems(in))
        return true;
    // The second Clear drops the items that were read before the record at fault.
    Clear();
    return false;
}

bool OB::ReadItems(std::istream& in)
{
    // Any version from 3 on is read as the current format (3 is what is written).
    if (!(in >> m_version) || m_version < kOldestVersion)
        return FailRead();
    // Anything after the version number on its line is skipped.
    in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    bool old_format = m_version < kNewFormatVersion;
    TextString word;
    while (word.Read(in)) {
        int32_t side = word == "Union" ? 0 : word == "Confederate" ? 1 : -1;
        if (side < 0)
            return FailRead();
        TextString code;
        if (!code.Read(in))
            return FailRead();
        // The unique_ptr frees the item if its body fails to read; only after a good read does
        // AddItem take it over.
        std::unique_ptr<Item> item(NewItem(side, code, nullptr, old_format));
        if (!item || !item->Read(in))
            return false;
        AddItem(item.release());
    }
    // Running out of input ends the record loop normally; only a bad stream counts as a read
    // failure.
    if (in.bad())
        return FailRead();
    // Every battle needs a supply source for each side.
    return (m_union_wagon && m_confederate_wagon) || FailRead();
}

bool OB::Write(std::ostream& out) const
{
    TraceScope trace(1, "OB::Write");
    out << kVersion << '\n';
    bool union_wagon = false;
    bool confederate_wagon = false;
    for (const Item* item : m_items) {
        int32_t side = item->Side();
        // Any side other than 0 or 1 is written as "Unknown", a word ReadItems refuses.
        out << (side == 0 ? "Union " : side == 1 ? "Confederate " : "Unknown ");
        item->Write(out, 0);
        // As in AddItem, only top-level supply items count as a side's wagon.
        if (item->Type() == kSupplyItem) {
            union_wagon = union_wagon || side == 0;
            confederate_wagon = confederate_wagon || side == 1;
        }
    }
    if (!union_wagon) {
        out << "Union ";
        WriteDefaultWagon(out, 0, "Union Supply Wagon");
    }
    if (!confederate_wagon) {
        out << "Confederate ";
        WriteDefaultWagon(out, 1, "Rebel Supply Wagon");
    }
    return out.good();
}

bool OB::Save(const char* path) const
{
    TraceScope trace(1, "OB::Save");
    return SaveFileSafely(path, [this](std::ostream& out) { return Write(out); });
}

TextString OB::ItemPath(const Item* item) const
{
    // Top-level positions count from 1. FindPath's positions are written in reverse order after
    // the top position, so a second top item with the path {3, 1} gives "2.1.3".
    int position = 1;
    for (const Item* top : m_items) {
        std::vector<int> path;
        if (item && top->FindPath(item, path)) {
            std::ostringstream text;
            text << position;
            for (auto p = path.rbegin(); p != path.rend(); ++p)
                text << '.' << *p;
            return TextString(text);
        }
        ++position;
    }
    return TextString("0");
}

Item* OB::FindItem(const char* text) const
{
    // Only digits and dots: a sign, a blank or a stray character would
    // otherwise be skipped by the number reads and name some other item.
    if (!IsPathText(text)) {
        SetReadError();
        return nullptr;
    }
    // ListSpecIn reads the dotted positions back from the text and walks the item trees.
    std::istringstream in(text);
    return ListSpecIn(m_items, in);
}

void OB::CollectItems(List<Item*>& list) const
{
    list.Clear();
    for (Item* item : m_items)
        item->CollectItems(list);
}

void OB::CollectOrganizations(List<Item*>& list) const
{
    list.Clear();
    for (Item* item : m_items)
        item->CollectOrganizations(list);
}

void OB::FindByName(const char* text, List<Item*>& list) const
{
    list.Clear();
    for (Item* item : m_items)
        item->FindByName(text, list);
}

void OB::CollectLeaders(int32_t side, List<Item*>& list) const
{
    list.Clear();
    for (Item* item : m_items)
        item->CollectLeaders(side, list);
}

void OB::AddItem(Item* item)
{
    m_items.Add(item);
    // Only supply items can become a side's wagon; other items are stored with nothing more.
    if (item->Type() != kSupplyItem)
        return;
    // A later wagon of the same side replaces an earlier one.
    if (item->Side() == 0)
        m_union_wagon = static_cast<SupplyType*>(item);
    else if (item->Side() == 1)
        m_confederate_wagon = static_cast<SupplyType*>(item);
}

SupplyType* OB::Wagon(int32_t side) const
{
    return side == 0 ? m_union_wagon : side == 1 ? m_confederate_wagon : nullptr;
}
