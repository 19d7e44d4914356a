/*
 * Keeps every user setting in one process-wide registry, keyed by name and owning its options.
 * CreateOptions turns each row of the settings table into a typed option, reading its stored value
 * and clamping it into range. The rule bits in kForcedRules are then switched on in "rules". The
 * window reads and changes options by name through OptionRegistry, and each change runs the
 * option's own handler and then the single shared observer. SaveOptions copies the live zoom and
 * delays back without notifying, then writes every option to the "Options" section.
 */
#include "shell/Settings.h"

#include "foundation/Logging.h"
#include "model/Misc.h"
#include "platform/Profile.h"

#include <algorithm>
#include <climits>

namespace
{
constexpr const char* kSection = "Options";

// Built on first use, so options can be registered from any static or early code without depending
// on initialisation order. Because a std::map sorts by name, ResetAll, NotifyAll, WriteAll and
// Names run in name byte order, not in the table's order.
std::map<std::string, std::unique_ptr<SerializedOptionBase>>& Options()
{
    static std::map<std::string, std::unique_ptr<SerializedOptionBase>> options;
    return options;
}

std::function<void()>& Observer()
{
    static std::function<void()> observer;
    return observer;
}

// With these as a range, the clamp in Assign leaves every int unchanged, so bool and unsigned rows
// accept any stored value.
constexpr int kAny = INT_MIN;
constexpr int kAll = INT_MAX;

// The C++ type is picked by the row's type letter for 'b' and 'u', and by key for the
// enumerations. Every other row, 'i' or an 'E' whose key is not listed here, becomes
// TypedOption<int>. The choice matters for OptionRegistry::Find<T>: its dynamic_cast gives null
// for the wrong T, so Find<int>("scrollingtype") is null.
std::unique_ptr<SerializedOptionBase> MakeOption(const SettingDefault& row)
{
    std::string key = row.key;
    if (row.type == 'b')
        return std::make_unique<TypedOption<bool>>(key, row.value, row.minimum, row.maximum);
    if (row.type == 'u')
        return std::make_unique<TypedOption<unsigned>>(key, row.value, row.minimum, row.maximum);
    if (key == "scrollingtype")
        return std::make_unique<TypedOption<ScrollingTypeValue>>(key, row.value, row.minimum, row.maximum);
    if (key == "toolbartype")
        return std::make_unique<TypedOption<ToolBarTypeValue>>(key, row.value, row.minimum, row.maximum);
    if (key == "toolbarcategory")
        return std::make_unique<TypedOption<ToolBarCategoryValue>>(key, row.value, row.minimum, row.maximum);
    if (key == "cursorsize")
        return std::make_unique<TypedOption<CursorSizeValue>>(key, row.value, row.minimum, row.maximum);
    if (key == "hexhighlighttype")
        return std::make_unique<TypedOption<HexHighlightValue>>(key, row.value, row.minimum, row.maximum);
    if (key == "initial")
        return std::make_unique<TypedOption<ZoomLevel>>(key, row.value, row.minimum, row.maximum);
    if (key == "info")
        return std::make_unique<TypedOption<HexInfoPosition>>(key, row.value, row.minimum, row.maximum);
    return std::make_unique<TypedOption<int>>(key, row.value, row.minimum, row.maximum);
}
} // namespace

// Runs after each option's own handler, so the observer sees the new value.
void OptionNotified()
{
    if (Observer())
        Observer()();
}

void SetOptionObserver(std::function<void()> observer)
{
    Observer() = std::move(observer);
}

SerializedOptionBase::SerializedOptionBase(std::string name, int default_value, int minimum, int maximum)
    : m_name(std::move(name)), m_default(default_value), m_minimum(minimum), m_maximum(maximum), m_value(0)
{
    // Starts at 0 and is then clamped. For example, a stored "contourswidth" of 7 becomes 3, and a
    // missing key gives the default of 2.
    Assign(GetProfileInt(kSection, m_name.c_str(), m_default));
}

void SerializedOptionBase::Assign(int value)
{
    // std::clamp requires minimum not above maximum, which every table row keeps.
    m_value = std::clamp(value, m_minimum, m_maximum);
}

void OptionRegistry::Register(std::unique_ptr<SerializedOptionBase> option)
{
    if (option) {
        // The key is copied out before the pointer is moved into the map.
        std::string name = option->Name();
        Options()[name] = std::move(option);
    }
}

SerializedOptionBase* OptionRegistry::Find(const std::string& name)
{
    auto found = Options().find(name);
    if (found != Options().end())
        return found->second.get();
    logit(LOG_ERRORS, false, LOG_ERROR, 0, __FILE__, __LINE__, "OptionRegistry::Find",
          "in %s(), no option is registered as %s", "OptionRegistry::Find", name.c_str());
    return nullptr;
}

bool OptionRegistry::GetBool(const std::string& name)
{
    SerializedOptionBase* option = Find(name);
    // An unknown name reads as false, like an option that is off.
    return option != nullptr && option->Value() != 0;
}

int OptionRegistry::GetInt(const std::string& name)
{
    SerializedOptionBase* option = Find(name);
    // An unknown name reads as 0.
    return option != nullptr ? option->Value() : 0;
}

bool OptionRegistry::SetValue(const std::string& name, int value)
{
    SerializedOptionBase* option = Find(name);
    if (option == nullptr || !option->MayChange())
        return false;
    // Returns true even when the clamp stores a value other than the one asked for.
    option->Change(value);
    return true;
}

void OptionRegistry::Toggle(const std::string& name)
{
    SerializedOptionBase* option = Find(name);
    if (option != nullptr && option->MayChange())
        option->Change(option->Value() == 0 ? 1 : 0);
}

void OptionRegistry::ResetAll()
{
    for (auto& [name, option] : Options())
        option->Reset();
}

void OptionRegistry::NotifyAll()
{
    for (auto& [name, option] : Options())
        option->Notify();
}

void OptionRegistry::WriteAll()
{
    for (auto& [name, option] : Options())
        WriteProfileInt(kSection, name.c_str(), option->Value());
}

void OptionRegistry::Clear()
{
    // Destroys the options, so every pointer got from Find is left dangling.
    Options().clear();
}

std::vector<std::string> OptionRegistry::Names()
{
    std::vector<std::string> names;
    for (auto& [name, option] : Options())
        names.push_back(name);
    return names;
}

const std::map<int, int>& RuleTextIds()
{
    // Builds 28 entries, from bit 1 << 0 to bit 1 << 27. For example, bit 4 (i = 2) maps to text
    // 1703.
    static const std::map<int, int> ids = [] {
        std::map<int, int> table;
        for (int i = 0; i <= 27; ++i)
            table[1 << i] = 1701 + i;
        return table;
    }();
    return ids;
}

const std::vector<SettingDefault>& SettingDefaults()
{
    static const std::vector<SettingDefault> table = {
        {"backupsaves", 'b', 1, kAny, kAll},
        {"prompt", 'b', 1, kAny, kAll},
        {"save", 'b', 1, kAny, kAll},
        {"ask", 'b', 0, kAny, kAll},
        {"beep", 'b', 1, kAny, kAll},
        {"blink", 'b', 1, kAny, kAll},
        {"scrollingtype", 'E', SCROLLING_BAR, SCROLLING_BAR, SCROLLING_SCREEN_EDGE},
        {"altscroll", 'b', 0, kAny, kAll},
        {"smooth", 'b', 0, kAny, kAll},
        {"wheel", 'b', 1, kAny, kAll},
        {"toolbartype", 'E', TOOLBAR_MEDIUM, TOOLBAR_NONE, TOOLBAR_LARGE},
        {"toolbarcategory", 'E', TOOLBAR_ALL, TOOLBAR_STATIC_ALL, TOOLBAR_HIGHLIGHT},
        {"cursorsize", 'E', CURSOR_STANDARD, CURSOR_SMALL, CURSOR_LARGE},
        {"hexhighlighttype", 'E', HIGHLIGHT_SHADING, HIGHLIGHT_SHADING, HIGHLIGHT_OUTLINE},
        {"contourscolor", 'i', 1, 0, 3},
        {"contourswidth", 'i', 2, 1, 3},
        {"handdrawn3Dmap", 'b', 0, kAny, kAll},
        {"highlight", 'b', 0, kAny, kAll},
        {"unitsymbols", 'b', 0, kAny, kAll},
        {"altlabels", 'b', 1, kAny, kAll},
        {"unitboxescolor", 'b', 1, kAny, kAll},
        {"intro", 'b', 1, kAny, kAll},
        {"continuous", 'b', 0, kAny, kAll},
        {"onmap", 'b', 1, kAny, kAll},
        {"delay", 'u', 1024, kAny, kAll},
        {"delayisai", 'u', 1024, kAny, kAll},
        {"delayinreplay", 'u', 1024, kAny, kAll},
        {"confirmspeeds", 'b', 0, kAny, kAll},
        {"encrypt", 'b', 0, kAny, kAll},
        {"sound", 'b', 1, kAny, kAll},
        {"music", 'b', 1, kAny, kAll},
        {"last", 'b', 0, kAny, kAll},
        {"initial", 'E', ZOOM_3D_50, ZOOM_2D_25, ZOOM_3D_100},
        {"info", 'E', HEXINFO_LEFT, HEXINFO_LEFT, HEXINFO_BOTTOM},
        {"leaders", 'b', 1, kAny, kAll},
        {"bases", 'b', 1, kAny, kAll},
        {"carnage", 'b', 1, kAny, kAll},
        {"labels", 'b', 1, kAny, kAll},
        {"outlines", 'b', 1, kAny, kAll},
        {"slopes", 'b', 1, kAny, kAll},
        {"contours", 'b', 0, kAny, kAll},
        {"colors", 'b', 0, kAny, kAll},
        {"rules", 'i', 0x06FFFCD4, kAny, kAll},
    };
    return table;
}

// "rules" is always in the table, so Find gives a non-null option here.
int CreateOptions()
{
    for (const SettingDefault& row : SettingDefaults())
        OptionRegistry::Register(MakeOption(row));
    SerializedOptionBase* rules = OptionRegistry::Find("rules");
    // Any bits the user cleared among kForcedRules are set again, whatever was stored.
    int value = rules->Value() | kForcedRules;
    // Change notifies before the caller has attached any handlers, so only an observer already set
    // runs. It also marks the option as notified, so the later NotifyAll passes first as false for
    // "rules".
    rules->Change(value);
    return value;
}

void SaveOptions(int start_zoom_override, int current_zoom)
{
    // A setting no longer registered (the settings were cleared by another window's
    // end) is left out; the lookup reports it.
    const auto assign = [](const char* name, int value) {
        if (SerializedOptionBase* option = OptionRegistry::Find(name))
            option->Assign(value);
    };
    // A value of -1 means no start zoom was given.
    if (start_zoom_override == -1 && OptionRegistry::GetBool("last"))
        assign("initial", current_zoom);
    // Assign stores without notifying, because the window is going. The delay rows have no limit,
    // so nothing is clamped.
    assign("delay", static_cast<int>(Global_Delay));
    assign("delayisai", static_cast<int>(Global_IsAI));
    assign("delayinreplay", static_cast<int>(Global_Delay_In_Replay));
    OptionRegistry::WriteAll();
}
