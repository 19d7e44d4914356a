// The panel's look against golden pictures: hexes of the demo battle and of a small
// fixture battle, in both placements, with the normal and the detail faces, in the
// colour and the plain pictures.
#include "PanelTestSupport.h"

#include <QPainter>

namespace
{
// One picture of the panel on a hex, drawn at screen scale 1.
QImage Shot(HexInfo& panel, HexCoor hex, bool tab, bool colour, const int* rows, int count)
{
    panel.SetColourPictures(colour, false);
    tab ? panel.OnTabDown() : panel.OnTabUp();
    panel.SetHex(hex.column, hex.row, rows, count);
    QImage image(panel.ClientSize(), QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    PainterCanvas dc(painter);
    panel.Draw(dc, panel.ClientSize());
    return image;
}

// The shots side by side (a vertical strip) or one above the other (a band).
QImage Sheet(const std::vector<QImage>& shots, bool band)
{
    const QSize one = shots.front().size();
    QImage sheet(band ? QSize(one.width(), one.height() * int(shots.size())) : QSize(one.width() * int(shots.size()), one.height()),
                 QImage::Format_RGB32);
    QPainter painter(&sheet);
    for (std::size_t i = 0; i < shots.size(); ++i)
        painter.drawImage(band ? QPoint(0, int(i) * one.height()) : QPoint(int(i) * one.width(), 0), shots[i]);
    return sheet;
}

void Compare(const std::vector<QImage>& shots, bool band, const char* name)
{
    ExpectImageMatchesGolden(Sheet(shots, band), QString(KDX_TEST_DATA) + "/panels/" + name,
                             QString("panels-") + name);
}

// Hexes of the small battle: a stack larger than the strip, a captured gun under
// fog, a wagon and a gunboat, a hex only detected.
class GoldenTest : public PanelTest
{
  protected:
    GoldenTest()
    {
        ob_.colonel->SetPicture(2);
        ob_.general->SetPicture(15);
        ob_.foot1->SetPicture(1);
        ob_.foot2->SetPicture(4);
        ob_.battery->SetPicture(3);
        ob_.horse->SetPicture(1);
        ob_.flotilla->SetPicture(0);
        ob_.wagon->SetPicture(2);
        ob_.enemyBattery->SetPicture(14);
        ob_.rifles->SetPicture(2);
        Put(2, 2, ob_.colonel);
        Put(2, 2, ob_.foot1, Direction::UpRight).fatigue = 320;
        Put(2, 2, ob_.foot2, Direction::Up, kColumn | kDisrupted).movement = 4;
        Put(2, 2, ob_.battery, Direction::Up, kLowAmmo).strength = 4;
        Put(2, 2, ob_.horse, Direction::Down, kSkirmishers | kOutOfCommand);
        Put(2, 2, ob_.general, Direction::Up, kFixed);
        battle_.SetSpotted(1, 2, 2, 1);
        battle_.AddSide(2, 2, Direction::Up, HexsideRoad);
        battle_.AddSide(2, 2, Direction::DownLeft, HexsideStream);
        battle_.SetTerrain(3, 3, TerrainTown);
        Put(3, 3, ob_.foot4, Direction::Up, kWorks);
        Put(3, 3, ob_.enemyBattery, Direction::Down);
        battle_.AddHexFlags(3, 3, kHexTrench);
        Put(4, 4, ob_.wagon);
        battle_.SetTerrain(5, 5, TerrainWater);
        Put(5, 5, ob_.flotilla, Direction::Up, kEmbarked);
        battle_.SetSource(4, 4, 0);
        Put(6, 6, ob_.rifles);
        battle_.SetSpotted(0, 6, 6, 2);
        battle_.unseen = HexCoor{6, 6};
        battle_.fog[1] = true;
    }
    const HexCoor hexes_[5] = {{2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}};
};

TEST_F(GoldenTest, FixtureHexesInBothPlacements)
{
    const int first[] = {1};
    for (bool band : {false, true}) {
        Place(band);
        if (band)
            panel_.resize(560, HexInfo::kBandHeight);
        else
            panel_.resize(HexInfo::kSideWidth, 640);
        std::vector<QImage> shots;
        for (const HexCoor hex : hexes_)
            for (bool tab : {false, true})
                shots.push_back(Shot(panel_, hex, tab, !tab || hex.column % 2 == 0, first, 1));
        Compare(shots, band, band ? "fixture-band.png" : "fixture-vertical.png");
    }
}

TEST(PanelGolden, DemoHexesInBothPlacements)
{
    ArtHome home;
    BattleEngine battle;
    ASSERT_TRUE(ReadDemoBattle(battle));
    const XCBitmap symbols(Dib("Map\\2DSymbols50.bmp"));
    HexInfo panel(battle);
    panel.Create(&symbols);
    // The busiest hex, the first with a leader, the bridge and the first objective.
    HexCoor busiest{0, 0}, leader{-1, -1}, objective{-1, -1};
    int most = -1;
    for (int c = 0; c < battle.Width(); ++c)
        for (int r = 0; r < battle.Height(); ++r) {
            const List<Counter>& stack = battle.Stack(c, r);
            if (stack.Length() > most) {
                most = stack.Length();
                busiest = HexCoor{c, r};
            }
            for (const Counter& counter : stack)
                if (leader.column < 0 && CounterType(counter) == kLeaderItem && stack.Length() > 1)
                    leader = HexCoor{c, r};
            if (objective.column < 0 && battle.ObjectiveAt(c, r).holder != kNoObjective)
                objective = HexCoor{c, r};
        }
    const HexCoor hexes[] = {busiest, leader, HexCoor{10, 13}, objective};
    for (bool band : {false, true}) {
        panel.SetPosition(band ? HexInfo::Bottom : HexInfo::Right);
        panel.resize(band ? QSize(560, HexInfo::kBandHeight) : QSize(HexInfo::kSideWidth, 640));
        std::vector<QImage> shots;
        for (const HexCoor hex : hexes)
            for (bool tab : {false, true})
                shots.push_back(Shot(panel, hex, tab, true, nullptr, 0));
        Compare(shots, band, band ? "demo-band.png" : "demo-vertical.png");
    }
}
} // namespace
