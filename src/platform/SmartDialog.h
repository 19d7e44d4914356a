#pragma once

#include <QDialog>
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// How one control follows the dialog's growth.
struct ControlLayoutItem {
    // Move flags.
    static constexpr unsigned kKeepVertical = 1;   // stays at its vertical position
    static constexpr unsigned kMoveWithBottom = 2; // moves fully with the bottom edge
    static constexpr unsigned kMoveWithRight = 4;  // moves fully with the right edge
    static constexpr unsigned kKeepHorizontal = 8; // stays at its horizontal position
    // Size flags.
    static constexpr unsigned kStretchHorizontal = 1;
    static constexpr unsigned kStretchVertical = 2;

    QWidget* control = nullptr;
    unsigned move = 0; // an axis with neither of its two flags moves in proportion
    unsigned size = 0;
};

// Percent of the dialog's growth by which a control moves and grows on each axis.
struct LayoutRatios {
    int move_x = 0;
    int move_y = 0;
    int size_x = 0;
    int size_y = 0;
    bool operator==(const LayoutRatios&) const = default;
};

// The ratios of one control: `control` in dialog client coordinates, `dialog` the
// dialog's initial client size, the share counts the number of stretching controls
// on an axis whose growth they share (0 when not shared).
LayoutRatios ControlLayoutRatios(const ControlLayoutItem& item, const QRect& control, QSize dialog, int share_x,
                                 int share_y);

// The base of the report and list dialogs. It opens the dialog at a pair of
// fractions of its parent's client area, remembers where each dialog was left (in
// the settings section "DialogPreferences", keys "<template>_POS_X" and so on) and
// puts it there again, keeps it inside the work area of its screen, never lets it
// shrink below its first size and, for resizable dialogs, moves and stretches the
// controls as the dialog grows.
class CSmartDialog : public QDialog
{
    Q_OBJECT

  public:
    // Save flags.
    static constexpr unsigned kSavePosition = 1;
    static constexpr unsigned kSaveSize = 2;
    static constexpr const char* kSection = "DialogPreferences";

    // `first` is the vertical fraction, `second` the horizontal one.
    CSmartDialog(const char* template_name, QWidget* parent, float first, float second, unsigned save_flags);
    // The template name is given later (SetTemplateName) or taken from the object
    // name when the window is made.
    CSmartDialog(float first, float second, unsigned save_flags, QWidget* parent = nullptr);
    ~CSmartDialog() override;

    // The window is made: a dialog whose object name differs from the template name
    // it was given takes the object name.
    virtual void OnCreate();
    // Places the dialog when its window is made; derived dialogs call it first.
    virtual bool OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();
    virtual void OnShowWindow(bool show);
    virtual void OnClose();
    virtual void OnDestroy();
    // The screens changed: keep the dialog inside its screen's work area.
    virtual void OnDisplayChange();
    // Applies the minimum (and any maximum) size.
    virtual void OnGetMinMaxInfo();

    void RestorePlacement();
    void SavePlacement();
    // Lays the controls out on every resize; `sharing` bit 1 shares the horizontal
    // growth among the horizontally stretching controls, bit 2 the vertical.
    void SetControlLayout(const std::vector<ControlLayoutItem>& items, unsigned sharing);
    // Forgets where every dialog was left.
    static void ClearPreferences();

    void SetTemplateName(const char* name) { m_template = name ? name : ""; }
    const std::string& TemplateName() const { return m_template; }
    // A resizable dialog has a size grip, is cut to the work area and lays its controls out.
    void SetResizable(bool on) { setSizeGripEnabled(on); }
    bool IsResizable() const { return isSizeGripEnabled(); }
    QPoint InitialPosition() const { return m_initial_position; }
    QSize InitialSize() const { return m_initial_size; }
    bool IsOpen() const { return m_open.load(); }

    int exec() override;
    // A modal run's showing and its end, for a dialog driven by a test script: the
    // same opening and closing steps, with nothing put on a screen.
    void OpenWithoutShowing();
    void CloseWithoutShowing();
    void accept() override { OnOK(); }
    void reject() override { OnCancel(); }

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

  private:
    struct LaidOut {
        QWidget* control;
        QRect initial;
        LayoutRatios ratios;
    };

    QRect WindowRect();
    QPoint FramePosition();
    void MoveWindow(const QRect& rect);
    void ShowFrameAt();
    bool OnScreen() const;
    std::optional<QMargins> KnownFrame() const;
    QMargins FrameMargins() const;
    void KeepOnMonitor(QRect rect);
    std::string Key(const char* suffix) const;
    void ApplyLayout();

    std::atomic<bool> m_open{false};
    std::recursive_mutex m_placement_lock;
    std::string m_template;
    float m_first;
    float m_second;
    unsigned m_save_flags;
    QPoint m_initial_position;
    QSize m_initial_size;
    // Where the frame's top-left is: where the dialog last put it, or, once the
    // window system has reported the window moved on the screen, the inside's
    // reported position (m_reported) less the frame around it at the time it is asked.
    QPoint m_frame;
    QPoint m_reported;
    bool m_frame_known = false;
    bool m_frame_reported = false;
    std::recursive_mutex m_size_lock;
    QSize m_min_track;
    QSize m_max_track;
    bool m_initialised = false;
    bool m_modal_run = false;
    std::vector<LaidOut> m_layout;
};
