// Bitmap sets: loading by size, the alternative art, the hand-drawn map's name and
// the hex variants.
#include "ViewTestSupport.h"

#include "foundation/Random.h"
#include "view/Canvas.h"

#include <QDir>
#include <QFile>

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

namespace
{
// A game folder with copies of some of the generated sheets.
class ScratchHome
{
  public:
    // Creates Map/Alt under the temporary folder, and with it Map, so Copy's default "Map/" target
    // and Alternative's "Map/Alt/" target both exist before anything is written.
    ScratchHome() { QDir(m_dir.path()).mkpath("Map/Alt"); }
    // Copies stem plus size plus ".bmp" from the build's game copy into folder of the scratch
    // home. QFile::copy refuses an existing destination, so each file can be copied once per
    // scratch home; a failed ASSERT_TRUE returns from this helper and fails the test.
    void Copy(const char* stem, const char* size, const char* folder = "Map/")
    {
        QString name = QString(stem) + size + ".bmp";
        ASSERT_TRUE(QFile::copy(QString(KDX_GAME_COPY) + "/Map/" + name, m_dir.path() + "/" + folder + name));
    }
    // An alternative sheet: the normal one turned upside down, so that it differs.
    void Alternative(const char* stem)
    {
        // Writes all three sizes, so that every zoom's copy of this sheet has an alternative and
        // none falls back to the normal set.
        for (const char* size : {"25", "50", "100"}) {
            QImage image =
                Dib((std::string(KDX_GAME_COPY) + "/Map/" + stem + size + ".bmp").c_str()).ToImage();
            std::string path = Path() + "/Map/Alt/" + stem + size + ".bmp";
            // mirrored(false, true) flips top to bottom; the flipped picture goes back through Dib
            // so the file is a bitmap like the normal sheets.
            ASSERT_TRUE(Dib(image.mirrored(false, true)).WriteFile(path.c_str()));
        }
    }
    // Every generated sheet, as a link to the build's copy.
    void LinkAll()
    {
        // Links rather than copies, so a test can remove or replace one name in the scratch folder
        // without touching the build's own file.
        const QDir art(QString(KDX_GAME_COPY) + "/Map");
        for (const QString& name : art.entryList({"*.bmp"}, QDir::Files))
            ASSERT_TRUE(QFile::link(art.filePath(name), m_dir.path() + "/Map/" + name));
    }
    // The folder lives as long as this object; QTemporaryDir removes it and its contents on
    // destruction, so paths taken from here are only good inside the test.
    std::string Path() const { return m_dir.path().toStdString(); }

  private:
    // Unique per ScratchHome, so each test case starts from an empty game folder.
    QTemporaryDir m_dir;
};

TEST(Sets, ASetWithoutItsLargestFileDrawsOnlyAtTheOtherSizes)
{
    // Only the 25 and 50 files of the ground sheet are present; every other sheet is missing too.
    ScratchHome scratch;
    scratch.Copy("2DGround", "25");
    scratch.Copy("2DGround", "50");
    // Built from the scratch path before the views, so the views below look for their sheets in
    // the scratch folder.
    ArtHome home(scratch.Path().c_str());
    Map map(1, 1);
    for (int zoom = 0; zoom < 3; ++zoom) {
        // A fresh view per zoom, so each zoom loads its own size of the sheet.
        TestView view(map, zoom);
        RecordingCanvas canvas;
        view.HexPasses(canvas, HexRange{0, 0, 1, 1});
        // The 1 by 1 map gives one recorded line at zooms 0 and 1; zoom 2, the only one without
        // its file, records nothing rather than failing.
        EXPECT_EQ(canvas.Lines().size(), zoom == 2 ? 0u : 1u) << zoom;
    }
}

// Lets the test switch the alternative art on and off through the field, then reload with Startup.
class AltView : public TestView
{
  public:
    using TestView::TestView;
    bool UseAltArt() const override { return alt; }
    bool alt = false;
};

// A sheet or index without a bitmap gives a null QImage, so two missing bitmaps compare equal and
// the normal-versus-alternative checks still hold.
QImage Picture(const MapDraw& view, SheetId sheet, int index)
{
    const XCBitmap* bitmap = view.Bitmap(sheet, index);
    return bitmap != nullptr ? bitmap->Image() : QImage();
}

TEST(Sets, SwappingTheAlternativeArtBackRestoresTheNormalSets)
{
    ScratchHome scratch;
    // Normal files for four sheets at all three sizes; alternatives only for ground and trails, so
    // features shows the fallback.
    for (const char* stem : {"2DGround", "2DFeatures", "2DTrails", "2DRoads"})
        for (const char* size : {"25", "50", "100"})
            scratch.Copy(stem, size);
    scratch.Alternative("2DGround");
    scratch.Alternative("2DTrails");
    ArtHome home(scratch.Path().c_str());
    Map map(4, 4);
    AltView view(map, 1);
    // Filled sheet by sheet, so sheet s at index i sits at s * kScales + i; with kScales 3,
    // Sheet2DGround's index 2 is at Sheet2DGround * 3 + 2.
    std::vector<QImage> normal;
    for (int s = 0; s < kSheetCount; ++s)
        for (int i = 0; i < kScales; ++i)
            normal.push_back(Picture(view, SheetId(s), i));
    view.alt = true;
    // The switch only takes effect on the next Startup.
    view.Startup();
    EXPECT_TRUE(view.AltArtLoaded());
    EXPECT_NE(Picture(view, Sheet2DGround, 2), normal[Sheet2DGround * kScales + 2]);
    EXPECT_NE(Picture(view, Sheet2DTrails, 0), normal[Sheet2DTrails * kScales + 0]);
    // No alternative file: the normal set stays.
    EXPECT_EQ(Picture(view, Sheet2DFeatures, 1), normal[Sheet2DFeatures * kScales + 1]);
    // A second Startup with the switch still on keeps the alternative: the ground at index 1 still
    // differs from the normal picture.
    view.Startup();
    EXPECT_NE(Picture(view, Sheet2DGround, 1), normal[Sheet2DGround * kScales + 1]);
    view.alt = false;
    // Turning the switch off and starting up again must bring every sheet at every index back to
    // its recorded normal picture.
    view.Startup();
    EXPECT_FALSE(view.AltArtLoaded());
    for (int s = 0; s < kSheetCount; ++s)
        for (int i = 0; i < kScales; ++i)
            EXPECT_EQ(Picture(view, SheetId(s), i), normal[std::size_t(s * kScales + i)]) << s << " " << i;
}

// A view whose back buffer can be stained, as a picture drawn before leaves it.
class StainedView : public TestView
{
  public:
    using TestView::TestView;
    // A colour that is not black, so any pixel a step leaves unpainted shows up in DrawnPixels.
    void Stain() { MutableBackBuffer().fill(QColor(200, 30, 160)); }
};

// The pixels of the buffer's client rectangle that are not the view's black background.
int DrawnPixels(const MapDraw& view, const QRect& client)
{
    // The buffer may be scaled for the screen; the client rectangle is in logical pixels, so both
    // corner and size are multiplied by the ratio (ratio 2: client (5,5) 10x10 becomes (10,10)
    // 20x20).
    const QImage& buffer = view.BackBuffer();
    const qreal ratio = buffer.devicePixelRatio();
    const QRect area(client.topLeft() * ratio, client.size() * ratio);
    int drawn = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            drawn += (buffer.pixel(x, y) & 0xFFFFFF) != 0;
    return drawn;
}

std::string EngineLog()
{
    // Reads the whole engine log as it stands when called, so earlier test cases' lines are
    // included.
    std::ifstream in(_engine_log_path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

int Occurrences(const std::string& text, const std::string& part)
{
    int n = 0;
    // Each search resumes one character past the last match, so overlapping matches count: "aa" in
    // "aaa" counts 2.
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// A sheet missing, unreadable or too small draws nothing: the tiles it should give
// are left as the view's black background at its zoom, however stained the buffer
// was and after each scroll, while another zoom draws them from its own file. The
// log names the sheet once.
TEST(Sets, ASheetMissingOrSpoiltLeavesItsTilesEmpty)
{
    // Removed leaves the link deleted; Text puts a non-bitmap file in its place; Tiny puts a valid
    // 8 by 8 bitmap there.
    enum Spoil { Removed, Text, Tiny };
    struct Case {
        const char* file;
        Spoil spoil;
        int terrain;
        int zoom, other_zoom;
        const char* logged;
    };
    // Each case spoils one sheet at the zoom that uses it and names another zoom that draws the
    // same terrain from a sound file, plus the text the log must carry once.
    const Case cases[] = {
        {"2DGround100.bmp", Removed, TerrainClear, 2, 1, "not found"},
        {"2DFeatures50.bmp", Text, TerrainWater, 1, 2, "file data error"},
        {"3DGround50.bmp", Tiny, TerrainClear, 3, 4, "is 8 by 8 pixels, not 450 by 799"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.file);
        // A fresh scratch home per case, so one case's spoilt file does not reach the next.
        ScratchHome scratch;
        scratch.LinkAll();
        const std::string path = scratch.Path() + "/Map/" + test.file;
        // Removes only the link, so the build's copy stays intact for the later zoom and for other
        // tests.
        ASSERT_TRUE(QFile::remove(QString::fromStdString(path)));
        if (test.spoil == Text) {
            // The temporary stream writes and closes at the end of the statement, before the art
            // is loaded.
            std::ofstream(path) << "This is no bitmap.\n";
        } else if (test.spoil == Tiny) {
            QImage tiny(8, 8, QImage::Format_RGB32);
            tiny.fill(Qt::darkGreen);
            ASSERT_TRUE(Dib(tiny).WriteFile(path.c_str()));
        }
        ArtHome home(scratch.Path().c_str());
        Map map(30, 20);
        for (int c = 0; c < 30; ++c)
            for (int r = 0; r < 20; ++r)
                map.SetTerrain(c, r, test.terrain);
        StainedView view(map, test.zoom);
        view.resize(420, 320);
        view.show();
        view.SetZoom(test.zoom, 20, 12);
        // Each step restains first, so a zero count proves that this step itself painted the
        // exposed area black.
        for (const char* step : {"redraw", "scroll right", "scroll down", "scroll left"}) {
            view.Stain();
            if (std::string(step) == "redraw")
                view.Redraw();
            else if (std::string(step) == "scroll right")
                view.LineRight();
            else if (std::string(step) == "scroll down")
                view.LineDown();
            else
                view.LineLeft();
            EXPECT_EQ(DrawnPixels(view, view.LastCopiedRect()), 0) << step;
        }
        // The other zoom reads a different file, so more than 1000 drawn pixels shows the missing
        // sheet did not disable drawing as a whole.
        view.SetZoom(test.other_zoom, 20, 12);
        EXPECT_GT(DrawnPixels(view, view.LastCopiedRect()), 1000) << "zoom " << test.other_zoom;
        const std::string log = EngineLog();
        // The sheet is named in the log with a backslash path and exactly once, however many
        // redraws and scrolls asked for it.
        EXPECT_EQ(Occurrences(log, std::string("Map\\") + test.file), 1) << log;
        EXPECT_EQ(Occurrences(log, test.logged), 1) << log;
    }
}

TEST(Sets, HandDrawnMapNamesInLookupOrder)
{
    // Turns the TextString list into plain strings so whole lists compare at once.
    auto names = [](const char* file) {
        std::vector<std::string> out;
        for (const TextString& name : HandDrawnNames(file))
            out.push_back(static_cast<const char*>(name));
        return out;
    };
    using V = std::vector<std::string>;
    EXPECT_EQ(names("kessick.map"), (V{"Maps\\kessick%100.bmp", "Maps\\kessick.bmp"}));
    EXPECT_EQ(names("Maps\\kessick.map"), (V{"Maps\\kessick%100.bmp", "Maps\\kessick.bmp"}));
    EXPECT_EQ(names("a.map"), (V{"Maps\\a%100.bmp", "Maps\\a.bmp"}));
    // Four characters or fewer leave no name to look for.
    EXPECT_EQ(names(".map"), V{});
    EXPECT_EQ(names("abc"), V{});
    EXPECT_EQ(names(""), V{});

    ScratchHome scratch;
    QDir(QString::fromStdString(scratch.Path())).mkpath("Maps");
    ArtHome home(scratch.Path().c_str());
    Map map(2, 2);
    TestView view(map, 1);
    view.SetMapFileName("kessick.map");
    // The Maps folder exists but holds no picture yet.
    view.Startup();
    EXPECT_FALSE(view.HasHandDrawnMap());
    QImage picture(8, 4, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    // Only the plain name, the second in lookup order, is written; it is enough for the map to be
    // found.
    ASSERT_TRUE(Dib(picture).WriteFile((scratch.Path() + "/Maps/kessick.bmp").c_str()));
    view.Startup();
    EXPECT_TRUE(view.HasHandDrawnMap());
    // ".map" yields no names, so the earlier picture is no longer found and the flag goes back
    // off.
    view.SetMapFileName(".map");
    view.Startup();
    EXPECT_FALSE(view.HasHandDrawnMap());
}

TEST(Sets, VariantsFollowTheGeneratorDrawForTheRow)
{
    // The draw after skipping `row` values of a generator seeded with the column.
    auto walked = [](int column, int row, int n) {
        // Seeded with the column; each row skips one more draw, so row 2 takes the third fraction.
        RandomSC generator(static_cast<std::uint32_t>(column));
        for (int i = 0; i < row; ++i)
            generator.Fraction();
        // Truncation of n times a fraction below 1 keeps the variant in 0..n-1.
        return static_cast<int>(n * generator.Fraction());
    };
    for (int column : {0, 1, 7, 39, 250, 1023})
        for (int row : {0, 1, 2, 17, 249, 1023})
            for (int n : {1, 6, 16, 19})
                ASSERT_EQ(VariantOf(column, row, n), walked(column, row, n))
                    << column << " " << row << " " << n;
    // Fixed values, so a change in the generator shows even where both sides of the earlier
    // comparison would change together.
    EXPECT_EQ((std::vector<int>{VariantOf(0, 0, 6), VariantOf(1, 0, 6), VariantOf(0, 1, 6),
                                VariantOf(5, 9, 6), VariantOf(12, 30, 100)}),
              (std::vector<int>{0, 3, 3, 3, 0}));
}
} // namespace
