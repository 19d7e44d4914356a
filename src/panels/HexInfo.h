#pragma once

#include "model/Direction.h"
#include "panels/PanelArt.h"
#include "panels/UnitSelection.h"
#include "view/BattleEngine.h"

#include <QFont>
#include <QFrame>
#include <QImage>

#include <array>
#include <functional>
#include <memory>

class Canvas;
class Counter;
class XCBitmap;
class XCPicture;

// The strip beside the map that shows the current hex: a terrain box, one box per
// counter of the hex (a leader box or a unit box) and two shift buttons when the
// boxes do not all fit. It stands at the side of the map that the setting "info"
// names, 188 pixels wide at the left or right, 125 high at the top or bottom, in a
// 2-pixel sunken frame. It also holds the unit selection that every command reads.
//
// The panel only reads the engine. Everything is drawn through a Canvas: the
// window paints into a back buffer of its client size times the device pixel
// ratio and copies it to the screen; tests draw into a recorder.
class HexInfo : public QFrame
{
    Q_OBJECT

  public:
    static constexpr int kSideWidth = 188;
    static constexpr int kBandHeight = 125;

    enum Position { Left = 0, Right = 1, Top = 2, Bottom = 3 };

    explicit HexInfo(BattleEngine& engine, QWidget* parent = nullptr);
    ~HexInfo() override;

    // Loads the Info pictures and takes the process-wide 50 % symbol sheet (which
    // may be null: the boxes then show no symbols). Before it has run, Output
    // draws nothing.
    void Create(const XCBitmap* symbols);
    bool IsCreated() const { return m_created; }

    // Shows a hex with the given rows selected (none by default); the first box
    // shown is the top of the stack again. The selection-changed callback is not
    // called.
    void SetHex(int x, int y);
    void SetHex(int x, int y, const int* rows, int count);
    HexCoor Hex() const { return m_hex; }
    // Without a battle the panel shows its background alone: no terrain box, no
    // boxes and no rows to select, whatever hex it is given, until switched off.
    void SetNoBattle(bool on);
    bool NoBattle() const { return m_no_battle; }

    // Redraws the whole panel; callers outside the panel call it after changing a
    // counter of the shown hex. The drawing itself waits for the paint (or for
    // whatever reads the buffer or the layout first), so that several changes
    // before the window paints cost one drawing.
    void Output();
    // While held (nested calls count), Output asks for no paint: a run of changes
    // is painted once, at the release (or by any paint of the panel meanwhile).
    void HoldPaints() { ++m_held; }
    void ReleasePaints();

    // Selection changes that call the selection-changed callback.
    void ToggleSelectAll();
    void SelectNone();
    void SelectUnit(int row);
    const UnitSelection& Selection() const { return m_selection; }
    // Called whenever a click or one of the three calls above changed the
    // selection; the main window installs it.
    void SetSelectionCallback(std::function<void()> callback) { m_callback = std::move(callback); }

    // Stores the placement only; the main window lays itself out again.
    void SetPosition(int position);
    Position GetPosition() const { return m_position; }
    bool IsBand() const { return m_position == Top || m_position == Bottom; }

    // Tab held (or the right button over the panel): the hexside view and the
    // detail faces.
    void OnTabDown();
    void OnTabUp();
    bool TabHeld() const { return m_tab; }

    // The "color" pictures (setting "unitboxescolor"): set, with a redraw unless it
    // is the setting's start-up notification.
    void SetColourPictures(bool on, bool redraw);
    bool ColourPictures() const { return m_colour; }
    // Editor behaviour (mines and torpedoes shown); it follows the program's name.
    void SetEditorMode(bool on) { m_editor = on; }

    // The whole panel for a client area of that size, through any canvas.
    void Draw(Canvas& dc, QSize client);
    QSize ClientSize() const { return contentsRect().size(); }
    const QImage& Buffer() const
    {
        Settle();
        return m_buffer;
    }
    // The buffer's colour where no picture is drawn (missing Info pictures).
    static constexpr unsigned kMissingPictureGround = 0xff3a3a32u;

    // Mouse handling in client coordinates (the window's handlers call these).
    void OnLButtonDown(QPoint point);
    void OnLButtonUp(QPoint point);

    // State the layout leaves, for the hit tests.
    int FirstShown() const
    {
        Settle();
        return m_first;
    }
    bool MoreBoxes() const
    {
        Settle();
        return m_more;
    }
    bool BackPressed() const { return m_back_pressed; }
    bool ForwardPressed() const { return m_forward_pressed; }
    QPoint Cursor() const
    {
        Settle();
        return m_cursor;
    }
    bool HitBackButton(QPoint point) const;
    bool HitForwardButton(QPoint point) const;
    bool HitUnitArea(QPoint point) const;
    // The row of the box at a client y (vertical) or x (horizontal); -1 past the last.
    int RowAt(int along) const;

    // Sizes of the boxes and pictures; a picture whose file is missing has its
    // documented size.
    int PictureWidth(PanelPicture picture) const;
    int PictureHeight(PanelPicture picture) const;
    QSize BoxSize(const Counter& counter) const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    // Draws the panel into the back buffer, made anew at the client size.
    void Render();
    // Renders what Output asked for, before the buffer or the layout it leaves is read.
    void Settle() const;
    void FillUnitList(const int* rows, int count);
    void SelectionChanged();
    void DrawBackground(Canvas& dc);
    void DrawTerrainBox(Canvas& dc);
    void DrawUnits(Canvas& dc);
    void DrawUnitBoxes(Canvas& dc);
    void DrawShiftButtons(Canvas& dc);
    void DrawPicture(Canvas& dc, PanelPicture picture, const QRect& source, QPoint at);
    void DrawSymbol(Canvas& dc, int cell, QPoint at);

    // The boxes' contents.
    void DrawTerrainText(Canvas& dc, const QRect& area);
    void DrawTerrainLine(Canvas& dc, const QRect& area, const QString& text, int n, QColor colour);
    void DrawHexsideView(Canvas& dc, const QRect& area);
    QFont SideNameFont(const QString& name, QPoint offset) const;
    void DrawUnitBox(Canvas& dc, const Counter& counter, bool selected);
    void DrawLeaderBox(Canvas& dc, const Counter& counter, bool selected);
    void DrawUnknownBox(Canvas& dc);
    void DrawUnitFrame(Canvas& dc, const Counter& counter, bool selected, bool leader);
    void DrawNameBars(Canvas& dc, QPoint box);
    void DrawNameBar(Canvas& dc, const QRect& rect, const QString& text, QColor colour);
    void DrawNameLines(Canvas& dc, const Counter& counter, QPoint box, bool hidden);
    void DrawDetailColumn(Canvas& dc, const Counter& counter, QPoint box);
    void DrawStrengthLines(Canvas& dc, const Counter& counter, QPoint box, int& t);
    void DrawActionLine(Canvas& dc, const Counter& counter, QPoint box, int& t, bool hidden);
    void DrawStatusLabels(Canvas& dc, const Counter& counter, QPoint box, bool hidden, bool captured);
    void DrawColumnLine(Canvas& dc, QPoint box, int& t, const QString& text, QColor colour);
    void DrawShadowText(Canvas& dc, const QString& text, const QRect& rect, QColor colour, int flags,
                        const QFont& font);
    void DrawOutlinedText(Canvas& dc, const QString& text, const QRect& rect, QColor colour);
    void MoveOn(QSize box);

    // What a box needs to know of a counter.
    bool IsHidden(const Counter& counter) const;
    bool InContact(const Counter& counter) const;
    bool IsCaptured(const Counter& counter) const;

    BattleEngine& m_engine;
    HexCoor m_hex{0, 0};
    Position m_position = Left;
    QImage m_buffer;
    const XCBitmap* m_symbols = nullptr;
    std::array<std::unique_ptr<XCPicture>, kPanelPictures> m_pictures;
    std::unique_ptr<XCBitmap> m_unknown;
    std::function<void()> m_callback;
    bool m_tab = false;
    QFont m_small_font;
    QFont m_box_font;
    QFont m_detail_font;
    UnitSelection m_selection;
    int m_first = 0;
    bool m_more = false;
    bool m_back_pressed = false;
    bool m_forward_pressed = false;
    QPoint m_cursor;
    QSize m_client;
    bool m_colour = true;
    bool m_created = false;
    bool m_no_battle = false;
    // Output asked for a drawing not made yet.
    bool m_dirty = false;
    int m_held = 0;
    bool m_editor;
};
