// The fires a game window tells the other players (or its recording, or its turn
// log), against the fire line its own map shows for each: what the window tells
// is watched at the broadcast hooks, where the engine's fire record still holds
// the places its map draws the line between, and what the records say is read
// from the recording's or turn log's text.
#pragma once

#include "multiplayer/ModemHooks.h"
#include "multiplayer/ReplayStepper.h"
#include "shell/GameEngine.h"

#include <sstream>
#include <string>
#include <vector>

// One fire: the firing and target hexes and the in-hex places of the firer and
// the target (direction values, 64 for none).
struct ToldFire {
    HexCoor firing, target;
    uint32_t firer_place = 0, target_place = 0;
    bool operator==(const ToldFire&) const = default;
    friend std::ostream& operator<<(std::ostream& out, const ToldFire& fire)
    {
        return out << "(" << fire.firing.column << "," << fire.firing.row << " place " << fire.firer_place
                   << " -> " << fire.target.column << "," << fire.target.row << " place " << fire.target_place
                   << ")";
    }
};

// The hooks the window had, each call passed on; for every fire the places of
// the engine's fire record (the fire line the window's map shows) are kept.
class FireWatch : public ModemHooks
{
  public:
    FireWatch(const GameEngine& engine, ModemHooks& next) : m_engine(engine), m_next(next) {}

    std::vector<ToldFire> shown;

    void ModemFire(int position, HexCoor firing, Direction place, HexCoor target) override
    {
        shown.push_back({firing, target, m_engine.fireFromPlace.Value(), m_engine.fireAtPlace.Value()});
        m_next.ModemFire(position, firing, place, target);
    }
    void ModemMove(HexCoor from, HexCoor to) override { m_next.ModemMove(from, to); }
    void ModemMelee(HexCoor hex) override { m_next.ModemMelee(hex); }
    void ModemMine(HexCoor hex) override { m_next.ModemMine(hex); }
    void ModemHex(HexCoor hex) override { m_next.ModemHex(hex); }
    void ModemHexes(const List<HexCoor>& hexes) override { m_next.ModemHexes(hexes); }
    void ModemHexRedraw(HexCoor hex) override { m_next.ModemHexRedraw(hex); }
    void ModemUnitCommand(HexCoor hex) override { m_next.ModemUnitCommand(hex); }
    void ModemHexReport(const char* text, HexCoor hex) override { m_next.ModemHexReport(text, hex); }
    void ModemRemove(HexCoor hex, const std::vector<const Item*>& units) override
    {
        m_next.ModemRemove(hex, units);
    }
    void ModemObjective(HexCoor hex) override { m_next.ModemObjective(hex); }
    void ModemArrive(const List<Units::Arrival>& arrivals) override { m_next.ModemArrive(arrivals); }
    void ModemCapture() override { m_next.ModemCapture(); }
    void ModemCommandReport(const char* text) override { m_next.ModemCommandReport(text); }
    void ModemWeather() override { m_next.ModemWeather(); }
    void ModemReinforce(int32_t entry, HexCoor hex) override { m_next.ModemReinforce(entry, hex); }
    void ModemRelease(const List<int32_t>& indexes) override { m_next.ModemRelease(indexes); }
    void ModemReady() override { m_next.ModemReady(); }
    void ModemPhase() override { m_next.ModemPhase(); }
    void SendAll() override { m_next.SendAll(); }

  private:
    const GameEngine& m_engine;
    ModemHooks& m_next;
};

// The fire records (f) among the records of a recording or turn log: item path,
// facing, firer place, firing hex, target place, target hex. A record cut short
// reads as places 0.
inline std::vector<ToldFire> FireRecords(const std::string& records)
{
    std::vector<ToldFire> fires;
    std::istringstream file(records);
    std::string record;
    while (ReadRecord(file, record) == RecordRead::Record) {
        if (record.empty() || record[0] != 'f')
            continue;
        std::istringstream in(record.substr(1));
        std::string path;
        uint32_t facing = 0;
        ToldFire fire;
        in >> path >> facing >> fire.firer_place >> fire.firing.column >> fire.firing.row >>
            fire.target_place >> fire.target.column >> fire.target.row;
        fires.push_back(fire);
    }
    return fires;
}
