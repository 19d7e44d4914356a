#pragma once

#include "multiplayer/ModeState.h"
#include "multiplayer/ModemHooks.h"

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class Control;

// Where messages go: the network (to one player id, 0 for every other player) and
// the message log (the turn log or the recording). The network's body is the
// network session's; without one nothing is sent.
class MessageTransport
{
  public:
    virtual ~MessageTransport() = default;
    virtual void PutData(const std::string& /*text*/, uint32_t /*player*/) {}
    // The message log, or null while none is open.
    virtual std::ostream* MessageLog() { return nullptr; }
};

// Appends one record to a message log: the text with every "|" written as "/"
// (a "|" would end the record early), then "|" and a line feed, flushed at once.
bool PutRecord(std::ostream& log, std::string_view text);

// The texts of the messages, built from the engine's state.
namespace message_text
{
std::string Hex(char kind, const Control& e, HexCoor hex);
std::string Move(const Control& e, HexCoor from, HexCoor to);
// Empty when the firing hex holds no counter at the position.
std::string Fire(const Control& e, int position, HexCoor firing, Direction target_place, HexCoor target);
std::string Fallen(const Control& e);
std::string AmmoAndLosses(const Control& e);
// The whole battle with the sender's side and the battle's number (none when 0);
// the host's answer to a player's resync it took names that player (`resync_of`).
// A battle that has ended carries its end line (`end`: the level agreed on, -1
// for none) after the battle.
std::string Battle(const Control& e, int local_side, uint64_t battle, uint32_t resync_of = 0,
                   std::optional<int> end = std::nullopt);
} // namespace message_text

// The broadcast hooks of a window in a special mode: each turns an action into
// its messages and hands them to the network or the message log. Silent in
// mode 0.
//
// The messages of an action carry the hexes it changed without their spotted
// values, and each reader works out the sighting of the action's hex itself.
// So that every machine holds one battle, the hooks first work out here what
// the readers will, and after the action's messages send h for every hex whose
// spotted values differ from those the others were last known to hold: the
// sightings of the engine's own operations (a move reveals the enemy around
// its hex, reaction fire marks both hexes) reach them as the engine set them.
class MessageSender : public ModemHooks
{
  public:
    MessageSender(const ModeState& state, Control& engine, MessageTransport& transport)
        : m_state(state), m_engine(engine), m_transport(transport)
    {
    }

    void ModemFire(int position, HexCoor firing, Direction target_place, HexCoor target) override;
    void ModemMove(HexCoor from, HexCoor to) override;
    void ModemMelee(HexCoor hex) override;
    void ModemMine(HexCoor hex) override;
    void ModemHex(HexCoor hex) override;
    void ModemHexes(const List<HexCoor>& hexes) override;
    void ModemHexRedraw(HexCoor hex) override;
    void ModemUnitCommand(HexCoor hex) override;
    void ModemHexReport(const char* text, HexCoor hex) override;
    void ModemRemove(HexCoor hex, const std::vector<const Item*>& units) override;
    void ModemObjective(HexCoor hex) override;
    void ModemArrive(const List<Units::Arrival>& arrivals) override;
    void ModemCapture() override;
    void ModemCommandReport(const char* text) override;
    void ModemWeather() override;
    void ModemReinforce(int32_t entry, HexCoor hex) override;
    void ModemRelease(const List<int32_t>& indexes) override;
    void ModemReady() override;
    void ModemPhase() override;
    void SendAll() override;

    // One message: to every other player in network play, else into the log.
    void PutMessage(const std::string& text);

    // The spotted values every machine now holds: after a message read, a battle
    // sent whole, a phase start.
    void RememberSpotting();

  private:
    bool Silent() const { return m_state.mode == kModeOff; }
    // A hex message names a hex of the map; readers refuse any other, so none is
    // sent for one (an action that named no hex).
    bool OnMap(HexCoor hex) const;
    // h for each hex among `always` and each whose spotted values changed since
    // they were last remembered; then remembers them.
    void SendSpotting(std::initializer_list<HexCoor> always);

    const ModeState& m_state;
    Control& m_engine;
    MessageTransport& m_transport;
    // Both sides' spotted values hex by hex, column by column; empty until first
    // remembered, and for another map's size.
    std::vector<int32_t> m_told[2];
    int m_told_width = 0;
    int m_told_height = 0;
};
