#include "multiplayer/MessageSender.h"

#include "ai/Control.h"
#include "multiplayer/Bids.h"
#include "multiplayer/SessionMessage.h"

#include <algorithm>

#include <ostream>
#include <sstream>

namespace
{
// A message: the kind letter, then the fields as the stream writes them.
template <class... Fields> std::string Compose(char kind, const Fields&... fields)
{
    std::ostringstream out;
    out << kind;
    ((out << fields), ...);
    return out.str();
}
} // namespace

bool PutRecord(std::ostream& log, std::string_view text)
{
    for (char c : text)
        log.put(c == '|' ? '/' : c);
    log << "|\n";
    log.flush();
    return log.good();
}

namespace message_text
{
namespace
{
std::string HexText(HexCoor hex)
{
    return std::to_string(hex.column) + ' ' + std::to_string(hex.row);
}
} // namespace

std::string Hex(char kind, const Control& e, HexCoor hex)
{
    std::ostringstream out;
    out << kind << HexText(hex) << ' ';
    e.WriteHex(out, hex.column, hex.row);
    return out.str();
}

std::string Move(const Control& e, HexCoor from, HexCoor to)
{
    std::ostringstream out;
    out << 'x' << HexText(from) << ' ';
    e.WriteHex(out, from.column, from.row);
    out << ' ' << HexText(to) << ' ';
    e.WriteHex(out, to.column, to.row);
    return out.str();
}

std::string Fire(const Control& e, int position, HexCoor firing, Direction target_place, HexCoor target)
{
    // The position counts every counter of the stack from its top.
    const ListNode<Counter>* node = position >= 1 ? e.Stack(firing.column, firing.row).GetAt(position) : nullptr;
    if (!node)
        return {};
    const Counter* unit = &node->data;
    // A target place is one of the six directions; one that is not known (indirect
    // fire, fire at leaders or at nothing) is written as None, as readers take it.
    const Direction place = target_place.IsValid() ? target_place : Direction(Direction::None);
    std::ostringstream out;
    out << 'f' << e.Ob().ItemPath(unit->item).Text() << ' ' << unit->facing.Value() << ' '
        << unit->position.Value() << ' ' << HexText(firing) << ' ' << place.Value() << ' ' << HexText(target);
    return out.str();
}

std::string Fallen(const Control& e)
{
    std::ostringstream out;
    out << 'l';
    e.WriteFallenList(out);
    return out.str();
}

std::string AmmoAndLosses(const Control& e)
{
    std::ostringstream out;
    out << 'v';
    e.WriteAmmoAndLosses(out);
    return out.str();
}

std::string Battle(const Control& e, int local_side, uint64_t battle, uint32_t resync_of, std::optional<int> end)
{
    std::ostringstream out;
    // The number follows the side on the head line, where a reader that knows
    // none skips it, and the player whose resync the copy answers follows that.
    out << 's' << local_side;
    if (battle != 0)
        out << ' ' << battle;
    if (battle != 0 && resync_of != 0)
        out << ' ' << resync_of;
    out << '\n';
    e.Write(out);
    if (end)
        out << EndLine(*end);
    return out.str();
}
} // namespace message_text

bool MessageSender::OnMap(HexCoor hex) const
{
    return m_engine.OnMap(hex.column, hex.row);
}

void MessageSender::PutMessage(const std::string& text)
{
    if (IsNetworkPlay(m_state)) {
        m_transport.PutData(text, 0);
        return;
    }
    if (std::ostream* log = m_transport.MessageLog())
        PutRecord(*log, text);
}

void MessageSender::RememberSpotting()
{
    m_told_width = m_engine.Width();
    m_told_height = m_engine.Height();
    for (int side = 0; side < 2; ++side) {
        std::vector<int32_t>& told = m_told[side];
        told.assign(static_cast<size_t>(std::max(m_told_width, 0) * std::max(m_told_height, 0)), kNotSeen);
        for (int c = 0; c < m_told_width; ++c)
            for (int r = 0; r < m_told_height; ++r)
                told[static_cast<size_t>(c * m_told_height + r)] = m_engine.Units::Spotted(side, c, r);
    }
}

void MessageSender::SendSpotting(std::initializer_list<HexCoor> always)
{
    // Without a record for this map nothing is known to differ.
    if (m_told_width == m_engine.Width() && m_told_height == m_engine.Height()) {
        for (int c = 0; c < m_told_width; ++c) {
            for (int r = 0; r < m_told_height; ++r) {
                const size_t at = static_cast<size_t>(c * m_told_height + r);
                bool send = m_told[0][at] != m_engine.Units::Spotted(0, c, r) ||
                            m_told[1][at] != m_engine.Units::Spotted(1, c, r);
                for (const HexCoor& hex : always)
                    send = send || (hex.column == c && hex.row == r);
                if (send && m_engine.OnMap(c, r))
                    PutMessage(message_text::Hex('h', m_engine, HexCoor(c, r)));
            }
        }
    }
    RememberSpotting();
}

void MessageSender::ModemFire(int position, HexCoor firing, Direction target_place, HexCoor target)
{
    if (Silent())
        return;
    const std::string fire = message_text::Fire(m_engine, position, firing, target_place, target);
    if (!fire.empty())
        PutMessage(fire);
    PutMessage(message_text::Hex('g', m_engine, firing));
    PutMessage(message_text::Hex('g', m_engine, target));
    PutMessage(message_text::Fallen(m_engine));
    PutMessage(message_text::AmmoAndLosses(m_engine));
    // The reader spots the firing hex before the target's losses are in; the
    // engine did after them.
    SendSpotting({firing});
}

void MessageSender::ModemMove(HexCoor from, HexCoor to)
{
    if (Silent())
        return;
    // What the reader does after the move: whether the enemy sees the unit now.
    m_engine.UpdateSpotting(to.column, to.row);
    PutMessage(message_text::Move(m_engine, from, to));
    SendSpotting({});
}

void MessageSender::ModemMelee(HexCoor hex)
{
    if (Silent())
        return;
    // What the reader does: the side not moving sees the melee hex.
    m_engine.SetSpotted(OtherSide(m_engine.SideToMove()), hex.column, hex.row, kSpotted);
    PutMessage(Compose('a', hex.column, ' ', hex.row));
    for (Direction d : {Direction::Up, Direction::UpRight, Direction::DownRight, Direction::Down,
                        Direction::DownLeft, Direction::UpLeft}) {
        HexCoor neighbour;
        if (m_engine.Adjacent(d, hex.column, hex.row, neighbour))
            PutMessage(message_text::Hex('g', m_engine, neighbour));
    }
    PutMessage(message_text::Hex('g', m_engine, hex));
    PutMessage(message_text::Fallen(m_engine));
    PutMessage(message_text::AmmoAndLosses(m_engine));
    SendSpotting({});
}

void MessageSender::ModemMine(HexCoor hex)
{
    if (Silent())
        return;
    PutMessage(Compose('D', hex.column, ' ', hex.row));
    PutMessage(message_text::Hex('g', m_engine, hex));
    PutMessage(message_text::AmmoAndLosses(m_engine));
    SendSpotting({});
}

void MessageSender::ModemHex(HexCoor hex)
{
    if (!Silent() && OnMap(hex))
        PutMessage(message_text::Hex('g', m_engine, hex));
}

void MessageSender::ModemHexes(const List<HexCoor>& hexes)
{
    if (Silent())
        return;
    for (const HexCoor& hex : hexes)
        if (OnMap(hex))
            PutMessage(message_text::Hex('h', m_engine, hex));
    PutMessage(message_text::Fallen(m_engine));
    // A phase start's hexes are worked out alike on every machine.
    RememberSpotting();
}

void MessageSender::ModemHexRedraw(HexCoor hex)
{
    if (!Silent() && OnMap(hex))
        PutMessage(message_text::Hex('h', m_engine, hex));
}

void MessageSender::ModemUnitCommand(HexCoor hex)
{
    if (Silent() || !OnMap(hex))
        return;
    // What the reader does after the order.
    m_engine.UpdateSpotting(hex.column, hex.row);
    PutMessage(message_text::Hex('o', m_engine, hex));
    SendSpotting({});
}

void MessageSender::ModemHexReport(const char* text, HexCoor hex)
{
    if (!Silent() && OnMap(hex))
        PutMessage(Compose('B', hex.column, ' ', hex.row, ' ', text ? text : ""));
}

void MessageSender::ModemRemove(HexCoor hex, const std::vector<const Item*>& units)
{
    if (Silent() || units.empty())
        return;
    std::vector<std::string> paths;
    for (const Item* unit : units)
        paths.emplace_back(m_engine.Ob().ItemPath(unit).Text());
    PutMessage(session_text::Removal(hex.column, hex.row, paths));
}

void MessageSender::ModemObjective(HexCoor hex)
{
    if (Silent())
        return;
    const int32_t value = m_engine.ObjectiveAt(hex.column, hex.row).Value(m_engine.Turn());
    if (value < 0)
        PutMessage(Compose('b', hex.column, ' ', hex.row, ' ', value));
}

void MessageSender::ModemArrive(const List<Units::Arrival>& arrivals)
{
    if (Silent())
        return;
    for (const Units::Arrival& arrival : arrivals)
        PutMessage(Compose('i', arrival.position, ' ', arrival.hex.column, ' ', arrival.hex.row));
}

void MessageSender::ModemCapture()
{
    if (Silent())
        return;
    PutMessage(message_text::Fallen(m_engine));
    PutMessage(message_text::AmmoAndLosses(m_engine));
}

void MessageSender::ModemCommandReport(const char* text)
{
    if (Silent() || m_state.mode == kModeEmail)
        return;
    PutMessage(Compose('n', m_engine.SideToMove(), ' ', text ? text : ""));
}

void MessageSender::ModemWeather()
{
    if (!Silent())
        PutMessage(Compose('C', m_engine.Weather()));
}

void MessageSender::ModemReinforce(int32_t entry, HexCoor hex)
{
    if (Silent())
        return;
    PutMessage(Compose('r', entry));
    PutMessage(message_text::Hex('h', m_engine, hex));
    PutMessage(message_text::AmmoAndLosses(m_engine));
    SendSpotting({});
}

void MessageSender::ModemRelease(const List<int32_t>& indexes)
{
    if (Silent())
        return;
    for (int32_t index : indexes)
        PutMessage(Compose('w', index));
}

void MessageSender::ModemReady()
{
    if (Silent() || !m_state.session_open)
        return;
    PutMessage(Compose('j', m_state.local_player));
}

void MessageSender::ModemPhase()
{
    // The flag tells the others that the turn timer ended the phase, and the phase
    // named (the one this machine still stands in) is the only one the others end
    // with it.
    if (!Silent() && !m_state.replaying)
        PutMessage(session_text::PhaseEnd(m_state.timer_ends_phase, m_engine.Turn(), m_engine.SideToMove(),
                                          m_engine.CurrentPhase()));
}

void MessageSender::SendAll()
{
    if (Silent())
        return;
    PutMessage(message_text::Battle(m_engine, m_state.local_side, m_state.battle, 0, BattleEnd(m_state)));
    RememberSpotting();
}
