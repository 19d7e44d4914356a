#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

// Every user setting is a named, typed option in one process-wide registry. Options
// are created from the settings file's section "Options" (or their defaults) when
// the main window is made, each carries a change notification that pushes its value
// where it is used, and all are written back when the window goes.

// The enumerated option types.
enum ScrollingTypeValue : int { SCROLLING_BAR = 0, SCROLLING_WINDOW_EDGE = 1, SCROLLING_SCREEN_EDGE = 2 };
enum ToolBarTypeValue : int { TOOLBAR_NONE = 0, TOOLBAR_SMALL = 3, TOOLBAR_MEDIUM = 4, TOOLBAR_LARGE = 5 };
enum ToolBarCategoryValue : int {
    TOOLBAR_STATIC_ALL = -1,
    TOOLBAR_ALL = 0,
    TOOLBAR_UNIT = 1,
    TOOLBAR_COMBAT = 2,
    TOOLBAR_REPORT = 4,
    TOOLBAR_MAP = 5,
    TOOLBAR_HIGHLIGHT = 6
};
enum CursorSizeValue : int { CURSOR_SMALL = 0, CURSOR_STANDARD = 1, CURSOR_LARGE = 2 };
enum HexHighlightValue : int { HIGHLIGHT_SHADING = 0, HIGHLIGHT_OUTLINE = 1 };
enum ZoomLevel : int { ZOOM_2D_25 = 0, ZOOM_2D_50 = 1, ZOOM_2D_100 = 2, ZOOM_3D_50 = 3, ZOOM_3D_100 = 4 };
enum HexInfoPosition : int { HEXINFO_LEFT = 0, HEXINFO_RIGHT = 1, HEXINFO_TOP = 2, HEXINFO_BOTTOM = 3 };

// The rule bits every battle gets: bridge repair and limits (15), mounted cavalry
// spotting (18), unlimbered guns moving to the rear (19), three quarters movement
// when disrupted (20) and gun ammunition per cannon (21).
constexpr int kForcedRules = 0x3C8000;

// The string-table id of the text that explains each optional rule: bit 1 << i
// (i from 0 to 27) has text 1701 + i.
const std::map<int, int>& RuleTextIds();

// Runs the observer set with SetOptionObserver after every change notification (the
// window brings its menu items and buttons up to date); nothing when none is set.
void OptionNotified();
void SetOptionObserver(std::function<void()> observer);

// One persistent integer setting.
class SerializedOptionBase
{
  public:
    // The value is the stored "Options"/name, or the default; kept in minimum .. maximum.
    SerializedOptionBase(std::string name, int default_value, int minimum, int maximum);
    virtual ~SerializedOptionBase() = default;
    SerializedOptionBase(const SerializedOptionBase&) = delete;
    SerializedOptionBase& operator=(const SerializedOptionBase&) = delete;

    // Calls the change notification, if any.
    virtual void Notify() = 0;
    virtual const char* TypeName() const = 0;
    // Whether the validator (if any) lets the option change now.
    virtual bool MayChange() const = 0;
    // previous := value, value := the new value (kept in range), Notify.
    virtual void Change(int value) = 0;
    // value := default and Notify, previous left as it is.
    virtual void Reset() = 0;

    const std::string& Name() const { return m_name; }
    int Default() const { return m_default; }
    int Value() const { return m_value; }
    int Minimum() const { return m_minimum; }
    int Maximum() const { return m_maximum; }
    // Sets the value without notifying (kept in range).
    void Assign(int value);

  private:
    std::string m_name;
    int m_default;
    int m_minimum;
    int m_maximum;

  protected:
    int m_value;
};

template <class T>
class TypedOption : public SerializedOptionBase
{
  public:
    using OnChange = std::function<void(T previous, T current, bool first)>;
    using Validator = std::function<bool()>;

    TypedOption(std::string name, int default_value, int minimum, int maximum)
        : SerializedOptionBase(std::move(name), default_value, minimum, maximum), m_previous(Cast(Default()))
    {
    }

    const char* TypeName() const override { return typeid(T).name(); }
    T Current() const { return Cast(m_value); }
    T Previous() const { return m_previous; }
    bool Notified() const { return m_notified; }
    void SetOnChange(OnChange on_change) { m_on_change = std::move(on_change); }
    void SetValidator(Validator validator) { m_validator = std::move(validator); }

    void Notify() override
    {
        if (m_on_change)
            m_on_change(m_previous, Current(), !m_notified);
        m_notified = true;
        OptionNotified();
    }
    bool MayChange() const override { return !m_validator || m_validator(); }
    void Change(int value) override
    {
        m_previous = Current();
        Assign(value);
        Notify();
    }
    void Reset() override
    {
        Assign(Default());
        Notify();
    }

  private:
    static T Cast(int value)
    {
        if constexpr (std::is_same_v<T, bool>)
            return value != 0;
        else
            return static_cast<T>(value);
    }

    T m_previous;
    bool m_notified = false;
    OnChange m_on_change;
    Validator m_validator;
};

// The process-wide registry of options, by name; it owns them.
class OptionRegistry
{
  public:
    // Stores the option under its name, deleting any earlier one of that name.
    static void Register(std::unique_ptr<SerializedOptionBase> option);
    // The option of that name; a name never registered is logged and gives null.
    static SerializedOptionBase* Find(const std::string& name);
    template <class T>
    static TypedOption<T>* Find(const std::string& name)
    {
        return dynamic_cast<TypedOption<T>*>(Find(name));
    }
    static bool GetBool(const std::string& name);
    static int GetInt(const std::string& name);
    // Changes the option unless its validator refuses (false, nothing changed).
    static bool SetValue(const std::string& name, int value);
    // Flips a bool option unless its validator refuses.
    static void Toggle(const std::string& name);
    // Every option to its default and notified; no validator is asked (Clear Settings).
    static void ResetAll();
    // Notifies every option once.
    static void NotifyAll();
    // Writes every option to the settings file's section "Options".
    static void WriteAll();
    // Removes every option.
    static void Clear();
    static std::vector<std::string> Names();
};

// One row of the settings table.
struct SettingDefault {
    const char* key;
    char type;          // 'b' bool, 'i' int, 'u' unsigned, 'E' enumeration
    int value;          // the default
    int minimum;        // the range a stored value is kept in
    int maximum;
};

// The 43 settings with their types, defaults and ranges, in the table's order.
const std::vector<SettingDefault>& SettingDefaults();

// Creates every option from the settings file (or its default) and registers it,
// then forces the rule bits kForcedRules on in "rules" (a notified change). Returns
// the rules, for the engine. The caller attaches the change notifications it needs
// and then calls OptionRegistry::NotifyAll.
int CreateOptions();

// Writes the settings back. "initial" takes the current zoom when "last" is on and
// no start zoom was given on the command line (-1); the delays take the current
// action delays.
void SaveOptions(int start_zoom_override, int current_zoom);
