// Screenshots of what the map view shows over the battle, made without a display
// from the demo battle through the view's own back buffer:
//
//   viewshots <game folder> <scenario file> <output folder>
//
// writes overlays.png (Visible Hexes, Command Range, Reachable Hexes and Fire Range
// in both marking styles), highlights.png (two highlight modes), map-texts.png (the
// unit-strength and combat-modifier texts at zooms 1 and 2), order-arrows.png (both
// sides' order arrows at zooms 0 and 3), order-arrows-planned.png (the arrows of the
// computer opponent's own plan of both sides), fire-marks.png (a fire line with its target,
// a line-of-sight block and a move trail), zoom-25-view.png (the whole field at 25 %
// with its labels) and animation.png (the frames of a shot
// and of an explosion). The game folder must hold the generated art.
#include "Shots.h"

#include "ai/Control.h"
#include "ai/OrderSet.h"
#include "foundation/Logging.h"
#include "foundation/Startup.h"
#include "model/Misc.h"
#include "view/Draw.h"

#include <QApplication>
#include <QFont>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
// The part of the demo map the pictures show: the town and its bridge.
constexpr int kColumn = 12, kRow = 13;

class ShotView : public Draw
{
  public:
    ShotView(const BattleEngine& battle, QSize size) : Draw(battle)
    {
        resize(size);
        show();
        resize(size + (size - viewport()->size()));
    }
    // The view at a zoom with a hex in the middle, drawn afresh.
    QImage Shot(int zoom, int column = kColumn, int row = kRow)
    {
        ApplyZoom(zoom, column, row);
        Redraw();
        return BackBuffer().copy();
    }
    using AnimateDraw::SetWaitHook;
};

struct Panel {
    QString caption;
    QImage image;
};

// Panels in a grid with a caption above each.
QImage Grid(const std::vector<Panel>& panels, int across)
{
    const int gap = 12;
    int cell_w = 0, cell_h = 0;
    for (const Panel& p : panels) {
        cell_w = std::max(cell_w, p.image.width());
        cell_h = std::max(cell_h, p.image.height());
    }
    const int rows = (int(panels.size()) + across - 1) / across;
    std::vector<Placed> placed;
    for (std::size_t i = 0; i < panels.size(); ++i)
        placed.push_back({panels[i].caption, panels[i].image,
                          QPoint(gap + int(i % across) * (cell_w + gap),
                                 gap + int(i / across) * (cell_h + kCaption + gap))});
    return Captioned(placed, gap + across * (cell_w + gap), gap + rows * (cell_h + kCaption + gap),
                     QColor(40, 40, 44));
}

// The first hex from the middle outwards whose top unit is of a side and passes a test.
template <class Test> HexCoor FindHex(const BattleEngine& battle, Test test)
{
    for (int d = 0; d < 40; ++d)
        for (int c = kColumn - d; c <= kColumn + d; ++c)
            for (int r = kRow - d; r <= kRow + d; ++r)
                if (battle.OnMap(c, r) && battle.IsHexOccupied(c, r) && test(c, r))
                    return HexCoor(c, r);
    return HexCoor(-1, -1);
}

// Orders as the computer opponent gives them: every brigade and division of each side
// sent six hexes from the middle of its units toward the other side's forces.
void MakeOrders(const BattleEngine& battle, OrderSet& orders)
{
    List<Item*> organizations;
    battle.Ob().CollectOrganizations(organizations);
    HexCoor centre[2];
    for (int side = 0; side < 2; ++side) {
        long sum_c = 0, sum_r = 0, n = 0;
        for (int c = 0; c < battle.Width(); ++c)
            for (int r = 0; r < battle.Height(); ++r)
                if (battle.IsHexOccupied(c, r) && battle.TopUnitSide(c, r) == side)
                    sum_c += c, sum_r += r, ++n;
        centre[side] = n ? HexCoor(int(sum_c / n), int(sum_r / n)) : HexCoor(kColumn, kRow);
    }
    for (Item* organization : organizations)
        if (organization->Type() == kDivision || organization->Type() == kBrigade)
            orders.AddOrder(Order(organization, kOrderNone, HexCoor(-1, -1), BoundingBox(), Counter(),
                                  HexCoor(-1, -1), 0),
                            organization->Side());
    for (int c = 0; c < battle.Width(); ++c)
        for (int r = 0; r < battle.Height(); ++r)
            for (const Counter& counter : battle.Stack(c, r))
                orders.AddToOrders(counter, c, r);
    for (int side = 0; side < 2; ++side)
        for (Order& order : orders.Orders(side)) {
            const HexCoor from = order.AreaCentre();
            if (from.column == -1)
                continue;
            const HexCoor enemy = centre[1 - side];
            const double dx = enemy.column - from.column, dy = enemy.row - from.row;
            const double length = std::max(1.0, std::sqrt(dx * dx + dy * dy));
            order.Set(side == 0 ? kOrderAttack : kOrderDefend, from.column + int(6 * dx / length),
                      from.row + int(6 * dy / length), 0, 0);
        }
}
// The demo battle planned by the computer opponent for both sides: the side to move
// at the start, then the other side in its first Movement Phase (a side under the
// computer keeps its orders until it plans again). Read where the scenario lies.
bool PlanBothSides(const std::string& scenario, const std::string& game, Control& planner)
{
    const std::string home = std::filesystem::path(scenario).parent_path().parent_path().string();
    _GameHomeDirectory = TextString(home.empty() ? "." : home.c_str());
    std::ifstream in(scenario, std::ios::binary);
    TextString report;
    List<Units::Arrival> arrivals;
    List<int32_t> released;
    List<HexCoor> hexes, routs;
    const bool ok = in && planner.New(in, report, arrivals, released, hexes,
                                      {Control::kFullControl, Control::kFullControl}, {false, false});
    // A plan is made by expanding the queue of organisations to order; under full
    // control the expansion never stops for the player.
    auto expand = [&] {
        Order order;
        List<Order> subOrders;
        while (planner.NextAction(order, subOrders))
            planner.PlaceGoals(order, subOrders);
    };
    if (ok)
        expand();
    const int first = planner.SideToMove();
    for (int i = 0; ok && i < 16; ++i) {
        if (planner.SideToMove() != first && planner.CurrentPhase() == MovementPhase)
            break;
        if (!planner.NextPhase())
            break;
        planner.NewPhase(report, hexes, routs, arrivals, released);
        expand();
    }
    _GameHomeDirectory = TextString(game.c_str());
    return ok;
}
} // namespace

int main(int argc, char** argv)
{
    return RunShots<
        BattleEngine>(argc, argv, "viewshots", [&](BattleEngine& battle, const QString& output) -> int {
        ShotView view(battle, QSize(420, 300));
        bool ok = true;
        auto save = [&](const QImage& image, const char* name) {
            if (!image.save(output + "/" + name)) {
                std::fprintf(stderr, "viewshots: cannot write %s\n", name);
                ok = false;
            }
        };

        // Overlays, from a hex with a commanding leader.
        const HexCoor leader_hex = FindHex(battle, [&](int c, int r) {
            for (const Counter& counter : battle.Stack(c, r))
                if (counter.IsCommander())
                    return true;
            return false;
        });
        view.SelectHex(leader_hex.column, leader_hex.row);
        std::vector<Panel> overlays;
        for (int style = 0; style < 2; ++style) {
            view.SetHighlightType(style);
            const QString name = style == 0 ? "shading" : "outline";
            view.SetOverlay(Draw::kVisibleHexes);
            overlays.push_back({"Visible Hexes, " + name, view.Shot(1, leader_hex.column, leader_hex.row)});
            view.SetOverlay(Draw::kCommandRange);
            for (const Counter& counter : battle.Stack(leader_hex.column, leader_hex.row))
                if (counter.IsCommander()) {
                    view.ShowCommandRange(counter, leader_hex.column, leader_hex.row);
                    break;
                }
            overlays.push_back({"Command Range, " + name, view.Shot(1, leader_hex.column, leader_hex.row)});
            view.SetOverlay(Draw::kReachableHexes);
            List<HexCoor> reach;
            for (int c = leader_hex.column - 3; c <= leader_hex.column + 3; ++c)
                for (int r = leader_hex.row - 3; r <= leader_hex.row + 3; ++r)
                    if (battle.OnMap(c, r) && HexDistance(leader_hex.column, leader_hex.row, c, r) <= 3)
                        reach.Add(HexCoor(c, r));
            view.ShowReachableHexes(reach);
            overlays.push_back({"Reachable Hexes, " + name, view.Shot(1, leader_hex.column, leader_hex.row)});
            view.SetOverlay(Draw::kFireRange);
            view.ShowFireRange(reach);
            overlays.push_back(
                {"Fire Range (always shaded), " + name, view.Shot(1, leader_hex.column, leader_hex.row)});
            view.SetOverlay(Draw::kFireRange);
        }
        save(Grid(overlays, 4), "overlays.png");
        view.SetHighlightType(Draw::kHexShading);

        // Two highlight modes.
        std::vector<Panel> highlights;
        const Counter& top = battle.Stack(leader_hex.column, leader_hex.row).Head()->data;
        view.HighlightOrganization(top.CommandOrganization());
        highlights.push_back({"Organization", view.Shot(1, leader_hex.column, leader_hex.row)});
        view.ToggleHighlightMode(5);
        highlights.push_back({"Supply Wagons", view.Shot(1, leader_hex.column, leader_hex.row)});
        view.ClearHighlight();
        save(Grid(highlights, 2), "highlights.png");

        // Map texts.
        std::vector<Panel> texts;
        view.ToggleMapUnitStrength();
        texts.push_back({"Unit strength, zoom 1", view.Shot(1)});
        texts.push_back({"Unit strength, zoom 2", view.Shot(2)});
        view.ToggleMapCombatModifiers();
        texts.push_back({"Combat modifiers, zoom 1", view.Shot(1)});
        texts.push_back({"Combat modifiers, zoom 2", view.Shot(2)});
        view.ToggleMapCombatModifiers();
        save(Grid(texts, 2), "map-texts.png");

        // Order arrows of both sides.
        OrderSet orders;
        MakeOrders(battle, orders);
        view.SetOrderSource(&orders);
        view.ToggleAIOrders();
        ShotView wide(battle, QSize(840, 560));
        wide.SetOrderSource(&orders);
        wide.ToggleAIOrders();
        save(Grid({{"Order arrows, zoom 0", wide.Shot(0)}, {"Order arrows, zoom 3", wide.Shot(3)}}, 2),
             "order-arrows.png");
        view.ToggleAIOrders();
        wide.ToggleAIOrders();

        // The arrows of the orders the computer opponent gives when it plans both sides.
        Control planner;
        if (!PlanBothSides(argv[2], argv[1], planner)) {
            std::fprintf(stderr, "viewshots: cannot plan %s\n", argv[2]);
            return 1;
        }
        ShotView planned(planner, QSize(840, 560));
        planned.SetOrderSource(&planner.Orders());
        planned.ToggleAIOrders();
        save(Grid({{"Planned orders, zoom 0", planned.Shot(0)}, {"Planned orders, zoom 3", planned.Shot(3)}}, 2),
             "order-arrows-planned.png");

        // Fire line, target, line-of-sight block and a move trail.
        BattleEngine& marks = battle;
        const HexCoor firer = leader_hex;
        marks.fireFromHex = firer;
        marks.fireAtHex = HexCoor(firer.column + 4, firer.row + 1);
        marks.SetBlockingHex(HexCoor(firer.column + 2, firer.row - 2));
        marks.MarkMove(firer.column - 3, firer.row, firer.column - 2, firer.row);
        marks.MarkMove(firer.column - 2, firer.row, firer.column - 1, firer.row + 1);
        save(Grid({{"Fire line, target, sight blocked, move trail", view.Shot(1, firer.column, firer.row)},
                   {"The same at zoom 4", wide.Shot(4, firer.column + 1, firer.row)}},
                  2),
             "fire-marks.png");
        marks.fireFromHex = marks.fireAtHex = HexCoor(-1, -1);
        marks.SetBlockingHex(HexCoor(-1, -1));
        marks.ClearOld();

        // The whole field at 25 % in a view larger than the map, the labels shown.
        ShotView field(battle, QSize(900, 600));
        field.ShowLabels(true, false);
        save(field.Shot(0, battle.Width() / 2, battle.Height() / 2), "zoom-25-view.png");

        // The frames of a shot and an explosion, grabbed after each step (in device
        // pixels: animation-2x.png on a screen of pixel ratio 2).
        std::vector<Panel> frames;
        view.Shot(4, firer.column, firer.row);
        int frame = 0;
        const char* what = "";
        view.SetWaitHook([&](int) {
            ++frame;
            if (frame <= 12) {
                const QRect r =
                    view.LastPlayed().destination.translated(-view.ScrollPixelX(), -view.ScrollPixelY());
                const qreal ratio = view.BackBuffer().devicePixelRatio();
                const QRect around = r.adjusted(-12, -12, 12, 12);
                QImage grabbed = view.BackBuffer().copy(QRect(
                    QPoint(qRound(around.x() * ratio), qRound(around.y() * ratio)), around.size() * ratio));
                grabbed.setDevicePixelRatio(1);
                frames.push_back({QString("%1 %2").arg(what).arg(frame), grabbed});
            }
        });
        what = "shot";
        view.AnimateFiring(battle.Stack(firer.column, firer.row).Head()->data.item, Direction::UpRight,
                           firer.column, firer.row);
        frame = 0;
        what = "explosion";
        // The same row on every run.
        AnimateDraw::ExplosionRandom().SetSeed(1863);
        view.AnimateExplosion(nullptr, 0, firer.column, firer.row);
        save(Grid(frames, 12),
             view.BackBuffer().devicePixelRatio() > 1.5 ? "animation-2x.png" : "animation.png");
        return ok ? 0 : 1;
    });
}
