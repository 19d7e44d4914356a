#pragma once

#include "foundation/TextString.h"
#include "platform/Bitmap.h"
#include "platform/Dib.h"
#include "view/Canvas.h"
#include "view/Geometry.h"
#include "view/Sheets.h"

#include <QImage>
#include <QTimer>

#include <QFont>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

// The names the hand-drawn map of a map file is looked for under, in order: the
// name without its extension followed by "%100.bmp", then by ".bmp", both in the
// "Maps" folder. A name of four characters or fewer has none.
std::vector<TextString> HandDrawnNames(const char* map_file);

// The variant 0 .. n - 1 of a hex: the (row + 1)-th draw of the linear congruential
// generator seeded with the column, times n, truncated. Computed by jumping ahead
// in the sequence, which gives the same draw as taking `row` values first.
int VariantOf(int column, int row, int n);

// The map view's drawing layer above Geometry: the back buffer and everything that
// turns a changed part of the map into pixels, and the terrain layer drawn from
// the map-art sheets. Layers above it (units, overlays) override DrawMap, call it
// first and draw their own things after.
class MapLabel;

class MapDraw : public Geometry
{
  public:
    // The raised zooms are offered; maps of style 2 refuse them.
    static constexpr bool k3DViews = true;
    static constexpr int kBlinkTimer = 0;
    static constexpr int kBlinkPeriod = 512; // ms

    explicit MapDraw(const Map& map, QWidget* parent = nullptr);
    ~MapDraw() override;

    // The scroll view's operations.
    void ShiftBufferX(int dx) override;
    void ShiftBufferY(int dy) override;
    void DrawExposedX(int dx) override;
    void DrawExposedY(int dy) override;
    void Redraw() override;

    // The view chain's operations.
    virtual void DrawMap(Canvas& dc, const QRect& rect);
    virtual void DrawLabels(Canvas& dc, bool whole_map);
    virtual bool UseAltArt() const { return false; }
    // Shows the battle just read, ending ShowNoBattle.
    virtual void Startup();
    virtual void SelectHex(int column, int row);
    virtual void FreeJumpBitmap() {}

    void RedrawHex(int column, int row);
    void RedrawArea(int column, int row, int columns, int rows);
    void SetCurrentHex(int column, int row);
    HexCoor CurrentHex() const { return m_current; }
    void SetZoom(int zoom, int column, int row);
    void SetScrollRanges();
    HexCoor ScrollPosForHex(int column, int row) const;
    QRect VisibleMapRect() const;
    QSize VisibleCounts() const;
    void SetMapFileName(const TextString& name) { m_map_file = name; }
    // Without a battle there is no map to show: until the next Startup every redraw
    // leaves the view black, and the mouse selects nothing (MapCopy).
    void ShowNoBattle();
    bool ShowsBattle() const { return m_battle_shown; }

    void ToggleBlink();
    void ToggleContours();
    void ToggleHexOutlines();
    void ToggleSlopes();
    void ToggleMapElevations();
    void ToggleMapCoordinates();
    void ToggleMapCombatModifiers();
    void ToggleMapUnitStrength();
    void SetAlternativeLabels(bool on);
    void SetHandDrawn3DMap(bool on);
    void ShowLabels(bool show, bool redraw);
    void SetContourPen(int colour, int width);

    bool Blinking() const { return m_blinking; }
    bool BlinkPhase() const { return m_blink_phase; }
    bool LabelsShown() const { return m_labels; }
    bool HexOutlines() const { return m_outlines; }
    bool Contours() const { return m_contours; }
    bool Slopes() const { return m_slopes; }
    bool MapElevations() const { return m_elevations; }
    bool MapCoordinates() const { return m_coordinates; }
    bool MapCombatModifiers() const { return m_combat_modifiers; }
    bool MapUnitStrength() const { return m_unit_strength; }
    bool AltArtLoaded() const { return m_alt_art; }
    bool HasHandDrawnMap() const { return !m_hand_drawn.IsEmpty(); }
    HexCoor CompassHex() const { return m_compass; }
    // The back buffer, brought up to date first when redraws are deferred.
    const QImage& BackBuffer() const;
    // The client rectangle the last redraw copied to the window.
    QRect LastCopiedRect() const { return m_last_copy; }
    const QTimer& BlinkTimer() const { return m_blink_timer; }

    // The text layers and highlights drawn over the terrain and the units.
    // The map text tag: "" at (-1, -1) for none; setting it redraws where it was and
    // where it is now (an empty text redraws the whole view).
    void SetMapText(const TextString& text, int column, int row);
    const TextString& MapText() const { return m_tag; }
    HexCoor MapTextHex() const { return m_tag_hex; }
    void DrawMapText(Canvas& dc);
    void DrawCurrentHexHighlight(Canvas& dc);
    void DrawHexCoordinates(Canvas& dc, int column, int row);
    void DrawHexElevation(Canvas& dc, int column, int row);
    void DrawHexOutlineHighlight(Canvas& dc, int column, int row);
    void DrawHexShade(Canvas& dc, int column, int row);
    // The map-text font of the zoom (the forces layer's texts).
    const QFont& LabelFont() const;
    void DrawLabel(Canvas& dc, const MapLabel& label);
    // The font a label is drawn in at this zoom; none where the zoom leaves it out.
    const QFont* LabelFontOf(const MapLabel& label) const;
    // Whether anything of a label (its box, letters and halo) can fall inside `area`.
    bool LabelMayTouch(const MapLabel& label, const QRect& area) const;
    // A label's text with its marker, its alignment and its box in map pixels.
    struct LabelLayout {
        QString text;
        int flags = 0;
        QRect box;
    };
    LabelLayout LayOutLabel(const MapLabel& label, const QFont& font) const;
    // The labels of the 25 % view that are drawn: the larger first, each unless its
    // box runs into one already kept.
    std::vector<const MapLabel*> LabelsApart(const std::vector<const MapLabel*>& labels) const;
    void DrawCompass(Canvas& dc, int column, int row);
    // Whether anything of the compass at the hex can fall inside `area`.
    bool CompassMayTouch(int column, int row, const QRect& area) const;
    // The six map fonts: Liberation Sans of cell heights 10, 12 (normal), 14, 18, 24
    // and 30 (bold).
    static constexpr int kMapFonts = 6;
    const QFont& MapFont(int n) const { return m_fonts[std::size_t(std::clamp(n, 0, kMapFonts - 1))]; }
    // The font a text gets when none is chosen (the map text tag).
    const QFont& DefaultFont() const { return m_default_font; }
    // The 50 % symbol sheet the compass is drawn from; the panels draw from it too.
    const XCBitmap* SymbolSheet50() const { return m_symbols.get(); }

    // Writes a picture of the whole map at this zoom; throws std::runtime_error with
    // the message to show when it cannot.
    void SaveSnapshot(const TextString& file_name);
    static constexpr const char* kSnapshotTooLarge = "The map is too large for a snapshot at this zoom "
                                                     "level! Try again after reducing your magnification.";
    static constexpr const char* kSnapshotError = "Error writing snapshot file.";

    // The blink timer's tick, and the one entry for timer ids.
    void OnTimer(int id);

    // The redraw core: draws a map-pixel rectangle into the back buffer.
    void DrawRect(const QRect& rect);
    // Told of every rectangle the redraw core is asked to draw (tests count redraws
    // with it); deferred, at the asking.
    void SetRedrawObserver(std::function<void(const QRect&)> observer) { m_redraw_observer = std::move(observer); }

    // Deferred redraws (nested calls count): DrawRect only notes its rectangle, and
    // the rectangles, overlapping ones joined, are drawn once when the deferral
    // ends, when the view paints, or when anything reads or draws straight into the
    // buffer. Each redrawn rectangle is drawn whole from the battle as it then
    // stands, so the pixels equal those of the immediate redraws; a hex redrawn
    // several times in a computer step is drawn once.
    void BeginDeferredRedraws() { ++m_defer; }
    void EndDeferredRedraws();
    bool RedrawsDeferred() const { return m_defer > 0; }
    // Draws the rectangles noted so far.
    void FlushRedraws();

    // The terrain layer and its parts.
    void DrawHexTiles(Canvas& dc, const QRect& rect);
    // Fills the rectangle with the view's black background.
    void DrawBackground(Canvas& dc, const QRect& rect);
    void HexPasses(Canvas& dc, const HexRange& range);
    void DrawMapSymbols(Canvas& dc, const QRect& rect);
    void DrawSprite(Canvas& dc, SheetId sheet, int x, int y, int width, int height, int source_x,
                    int source_y) const;
    int ZoomScale(int n) const;
    int ElevationShade(int column, int row) const;
    // The fitted tile for a road mask, or -1 for none (then the plain tile is drawn).
    static int FittedTile(FittedTerrain terrain, int column, int row, int road_mask);
    // The fitted tile of a Forest, Orchard or Town hex under its roads, trails, pikes and
    // rails; -1 for other terrain or no road (the plain tile).
    int RoadFittedTile(int column, int row) const;

    // A bridge recorded on a hex: the forces layer passes the hex's bridge record
    // (its direction, and intact when its value is not 0).
    void DrawBridge(Canvas& dc, int column, int row, bool intact, Direction direction);
    // A trench piece of a trench value; nothing while the optional trench sheets are absent.
    void DrawTrench2D(Canvas& dc, int column, int row, int value);
    void DrawTrench3D(Canvas& dc, int column, int row, int value);

    // The 3D terrain: the row of 3DGround a level takes on a map of a style (the level,
    // halved on styles 1 and 2, kept on the sheet's rows 0 .. 13).
    static int GroundRow3D(int level, int style);
    // Pushes the clip of the current-hex outline in 3D: a box around the hex less the
    // prisms of the higher front neighbours, which hide it. The caller pops it.
    void HighlightClip(Canvas& dc, int column, int row);
    // Pushes the clip of the figures of a hex in 3D: the hex's box between its side
    // corners less the prisms of the higher front neighbours. The caller pops it.
    void UnitClip(Canvas& dc, int column, int row);
    // The hex drawn at a map pixel, the one a click there picks: in 2D the hex whose
    // hexagon holds the pixel, in 3D the last hex of the painter's walk whose raised
    // top or earth wall does. Where no hex is drawn (off the map, a gap below a steep
    // drop) it is PixelToHex's hex.
    HexCoor HexDrawnAt(int px, int py) const;
    // The hand-drawn map over a map-pixel rectangle (3D zooms): the picture at 100 %
    // from map pixel (0, 0), its zoom-3 copy at zoom 3, black beyond it.
    void DrawHandDrawnMap(Canvas& dc, const QRect& rect);

    // The art.
    void LoadBitmaps();
    void SwapAltBitmaps();
    void CheckDrawn();
    const XCBitmap* Bitmap(SheetId sheet, int index) const;

    // A bitmap of the "Map" folder; null when the file cannot be read.
    static std::unique_ptr<XCBitmap> LoadMapBitmap(const std::string& name);

  protected:
    // The back buffer itself, for the animations that draw frames straight into it.
    QImage& MutableBackBuffer()
    {
        FlushRedraws();
        return m_buffer;
    }
    // SetZoom's work without its refusals: the zoom, the full-redraw flag of the raised
    // zooms, the scroll ranges and a view centred on the hex.
    void ApplyZoom(int zoom, int column, int row);
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    struct BitmapSet {
        std::array<std::unique_ptr<XCBitmap>, kScales> files;
    };

    void MakeBackBuffer();
    // The redraw core's drawing of one rectangle into the buffer; returns the client
    // rectangle it touched.
    QRect DrawRectNow(const QRect& rect);
    // Draws the noted rectangles into the buffer and forgets them; the area drawn.
    QRegion DrawPending();
    // Notes a rectangle for the deferred redraw, joined with those it overlaps enough.
    void NoteRedraw(QRect rect);
    // The prisms of the front neighbours (Down-Left, Down, Down-Right) that stand
    // higher than the hex, in map pixels.
    QRegion FrontPrisms(int column, int row) const;
    // Whether the hex's tile as the terrain layer draws it covers the pixel: the
    // hexagon, and in 3D the earth wall under its lower sides.
    bool TileCovers(int column, int row, int px, int py) const;
    void LoadSet(SheetId sheet, const char* folder);
    bool RedrawEnabled() const { return m_redraw; }
    void SetTextSwitch(int which);
    void DrawHexTexts(Canvas& dc, const QRect& rect);
    void DrawGround(Canvas& dc, int column, int row);
    void DrawShadedHex(Canvas& dc, int column, int row);
    void DrawFeatures(Canvas& dc, int column, int row);
    void DrawSlopes(Canvas& dc, int column, int row);
    void DrawHexSides(Canvas& dc, int column, int row);
    void DrawBridges2D(Canvas& dc, int column, int row);
    void DrawLinear2D(Canvas& dc, int column, int row);
    void DrawLinear(Canvas& dc, SheetId sheet, int column, int row, int kind, int other);
    void DrawShores(Canvas& dc, int column, int row);
    void DrawEdge(Canvas& dc, int cx, int cy, EdgePieceId piece);
    void DrawOutlinesAndContours(Canvas& dc, const HexRange& range);
    // The painter's walk of the 3D views and what it draws of each hex.
    void PainterWalk(Canvas& dc, const HexRange& range);
    void DrawHex3D(Canvas& dc, int column, int row);
    void DrawGround3D(Canvas& dc, int column, int row);
    void DrawWater3D(Canvas& dc, int column, int row);
    void DrawShores3D(Canvas& dc, int column, int row);
    void DrawFeature3D(Canvas& dc, int column, int row);
    void DrawWalls3D(Canvas& dc, int column, int row, int kind, int sheet_row);
    void DrawCuts3D(Canvas& dc, int column, int row);
    void DrawLinear3D(Canvas& dc, SheetId sheet, int column, int row, int kind, int other);
    void DrawWaterways3D(Canvas& dc, int column, int row, int kind, int other);
    void DrawBridges3D(Canvas& dc, int column, int row);
    int WaterLift() const { return Zoom() == 3 ? 8 : 15; }

    std::array<BitmapSet, kSheetCount> m_sets;
    std::unique_ptr<XCBitmap> m_symbols;
    std::array<QFont, kMapFonts> m_fonts;
    QFont m_default_font;
    TextString m_tag;
    HexCoor m_tag_hex{-1, -1};
    int m_tag_rows = 1; // the row pitches the shown tag reaches above and below its hex
    Dib m_hand_drawn;
    // The hand-drawn map converted once: at 100 % and its zoom-3 copy.
    QImage m_hand_drawn_full;
    QImage m_hand_drawn_small;
    TextString m_map_file;

    QImage m_buffer;
    QRect m_last_copy;
    // The map rectangles waiting for a deferred redraw.
    std::vector<QRect> m_pending;
    int m_defer = 0;

    std::function<void(const QRect&)> m_redraw_observer;
    // The map part being redrawn while the labels are drawn; labels wholly outside it
    // are skipped, since the clip would leave nothing of them. Null: no such limit.
    QRect m_label_area;
    QTimer m_blink_timer;
    HexCoor m_current{0, 0};
    HexCoor m_compass{1, 1};
    bool m_labels = false;
    bool m_outlines = false;
    bool m_contours = false;
    bool m_slopes = true;
    bool m_blink_phase = true;
    bool m_blinking = true;
    bool m_hand_drawn_on = false;
    bool m_elevations = false;
    bool m_coordinates = false;
    bool m_combat_modifiers = false;
    bool m_unit_strength = false;
    bool m_redraw = true;
    bool m_battle_shown = true;
    bool m_snapshot = false;
    bool m_alt_labels = false;
    bool m_alt_art = false;
    int m_contour_colour = 2;
    int m_contour_width = 2;
};
