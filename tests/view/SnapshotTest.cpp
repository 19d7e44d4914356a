// The map snapshot: the demo battle with its forces against golden pictures, and the
// two refusals.
#include "ViewTestSupport.h"

#include "view/Draw.h"

#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace
{
class CountingView : public TestView
{
  public:
    using TestView::TestView;
    void DrawMap(Canvas& dc, const QRect& rect) override
    {
        ++drawings;
        MapDraw::DrawMap(dc, rect);
    }
    int drawings = 0;
};

std::string Message(MapDraw& view, const std::string& file)
{
    try {
        view.SaveSnapshot(TextString(file.c_str()));
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "";
}

// The picture with every channel's difference, brightened, where the two differ by more than 2.
bool Compare(const QImage& actual, const QImage& golden, QImage& difference)
{
    if (actual.size() != golden.size())
        return false;
    difference = QImage(actual.size(), QImage::Format_RGB32);
    difference.fill(Qt::black);
    bool same = true;
    for (int y = 0; y < actual.height(); ++y)
        for (int x = 0; x < actual.width(); ++x) {
            QRgb a = actual.pixel(x, y), g = golden.pixel(x, y);
            int dr = std::abs(qRed(a) - qRed(g)), dg = std::abs(qGreen(a) - qGreen(g)),
                db = std::abs(qBlue(a) - qBlue(g));
            if (dr > 2 || dg > 2 || db > 2) {
                same = false;
                difference.setPixel(
                    x, y, qRgb(std::min(255, dr * 4), std::min(255, dg * 4), std::min(255, db * 4)));
            }
        }
    return same;
}

// KDX_UPDATE_GOLDENS=1 rewrites the goldens; a mismatch leaves the actual picture and
// a difference picture in the test's working folder (the build folder).
TEST(Snapshot, DemoBattleAtTheFlatZoomsMatchesTheGoldens)
{
    ArtHome home;
    BattleEngine battle;
    ASSERT_TRUE(ReadDemoBattle(battle));
    QTemporaryDir dir;
    for (int zoom = 0; zoom < 3; ++zoom) {
        Draw view(battle);
        view.SetZoom(zoom, 0, 0);
        std::string file = dir.path().toStdString() + "/demo.png";
        ASSERT_EQ(Message(view, file), "");
        EXPECT_FALSE(view.BlinkPhase());
        QImage actual(QString::fromStdString(file));
        ASSERT_EQ(actual.size(), QSize(view.MapPixelWidth(), view.MapPixelHeight()));
        QString golden = QString(KDX_TEST_DATA) + "/view/demo-zoom" + QString::number(zoom) + ".png";
        if (std::getenv("KDX_UPDATE_GOLDENS") != nullptr) {
            QFile::remove(golden);
            ASSERT_TRUE(QFile::copy(QString::fromStdString(file), golden));
            continue;
        }
        QImage difference;
        if (!Compare(actual.convertToFormat(QImage::Format_RGB32),
                     QImage(golden).convertToFormat(QImage::Format_RGB32), difference)) {
            QString stem = "view-demo-zoom" + QString::number(zoom);
            actual.save(stem + "-actual.png");
            if (!difference.isNull())
                difference.save(stem + "-difference.png");
            ADD_FAILURE() << "zoom " << zoom << " differs from " << golden.toStdString() << "; see "
                          << stem.toStdString() << "-actual.png and -difference.png";
        }
    }
}

TEST(Snapshot, TooLargeAPictureIsRefusedBeforeDrawing)
{
    ArtHome home;
    Map map(340, 340);
    QTemporaryDir dir;
    std::string file = dir.path().toStdString() + "/large.png";
    CountingView view(map, 2);
    EXPECT_EQ(Message(view, file), MapDraw::kSnapshotTooLarge);
    EXPECT_EQ(view.drawings, 0);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(file)));
}

TEST(Snapshot, AnUnknownFormatIsAWriteErrorAndLeavesTheView)
{
    ArtHome home;
    Map map(20, 20);
    QTemporaryDir dir;
    std::string file = dir.path().toStdString() + "/map.unknown";
    CountingView view(map, 1);
    view.resize(300, 200);
    view.show();
    view.SetZoom(1, 10, 10);
    const int x = view.XPos(), y = view.YPos();
    const QImage before = view.BackBuffer().copy();
    EXPECT_EQ(Message(view, file), MapDraw::kSnapshotError);
    EXPECT_EQ(view.Zoom(), 1);
    EXPECT_EQ(view.XPos(), x);
    EXPECT_EQ(view.YPos(), y);
    EXPECT_EQ(view.BackBuffer(), before);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(file)));
}
} // namespace
