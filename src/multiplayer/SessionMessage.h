#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The longest player name and modem key the session takes.
constexpr size_t kMaxPlayerName = 79;
constexpr size_t kMaxModemKey = 29;
// The most units one removal names: a hex's selection.
constexpr int kMaxRemovedUnits = 128;

// The fields of a message of the network session, parsed before anything checks
// or obeys it. Battle kinds carry only their kind here; their readers parse the rest.
struct ParsedMessage {
    char kind = 0;
    // d, e, t, u, y: the side (0 or 1).
    int side = -1;
    // d, e, j, t, u: the player id.
    uint32_t id = 0;
    // y: the 1-based place in the side's list; A: the minutes; t: the count; K: the
    // reason's code (a KeyRefusal), -1 for a reason given only as text.
    int number = -1;
    // d, e, u: the name; k: the key; K: the file named, or the reason's text.
    std::string text;
    // t: the organisations' item paths; X: the removed units' paths, in the order
    // they were selected.
    std::vector<std::string> paths;
    // X: the hex the units left the map from.
    int column = -1;
    int row = -1;
    // E: by absolute side, who plays the side now (a SideHand: 0 its players, 1
    // nobody, the host ends its phases, 2 the host's computer); the turn timer's
    // minutes in `number`.
    int hands[2] = {0, 0};
    // p: the turn timer (or the host for a side with nobody) ended the phase; and,
    // when the phase end names the phase it ends, its turn, side to move (`side`)
    // and phase (0 to 3). A plain p or p1 names none.
    bool by_timer = false;
    bool names_phase = false;
    int turn = 0;
    int phase = -1;
    // P: the computer's plan: its text (`text`) and each order's priority and goal
    // code, side 0's orders, side 1's, then the Need queue's.
    std::vector<std::pair<uint32_t, int32_t>> ranks;
    // F: the automatic defensive fire levels of the side (`side`), its infantry's
    // then its guns' (0 Min, 1 Med, 2 Max).
    int levels[2] = {-1, -1};
};

// Why a host waiting to start its battle did not take a caller's key (K). The
// caller says it in its own words; the codes are the message's.
enum class KeyRefusal : int {
    NotOpened = 0,       // the key did not open the host's battle: the caller is asked again
    NoBattleChosen = 1,  // the host chose no battle to start
    FileMissing = 2,     // the host's battle file (named) was not found
    FileNotOpened = 3,   // ... could not be opened
    FileUnreadable = 4,  // ... could not be read
    OtherKeyStarted = 5, // another player's key started the battle
    OtherSaveOpened = 6, // the host opens another network save (named), which waits for its own key
};

// The kinds that change or depend on the battle of the side to move.
bool IsBattleKind(char kind);
// The kinds a caller sends the host alone: a chat line, and its word on the
// host's copies of the battle (S, R). Any other message goes to every player
// through the host's game, which relays what it took.
bool GoesToHostAlone(char kind);

// Parses the payload of a session kind (d e j k t u y A E F K P; R and the other
// battle kinds only take their kind), of the phase end p and of the removal X. K
// without a payload is NotOpened; a K whose payload does not begin with a code is
// a reason in the host's own words, taken as it stands. False, with the reason,
// when a field is missing or out of range: sides 0 or 1, names up to 79 bytes,
// keys up to 29, counts not negative, phases 0 to 3, automatic defensive fire
// levels 0 to 2; a removal names 1 to 128 units, each once.
bool ParseMessage(char kind, std::string_view payload, ParsedMessage& out, std::string& why);

// What every player of a game is told when another host of the session kept
// players of its own and the two games stay apart: who hosts the other game and
// who plays in it (names shown as plain text).
std::string SessionSplitText(const std::string& other_host, const std::vector<std::string>& players);

// The texts of the session's messages.
namespace session_text
{
std::string Player(int side, uint32_t id, const std::string& name);       // d
std::string Join(uint32_t id, int side, const std::string& name);         // e
std::string Ready(uint32_t id);                                           // j
std::string Key(const std::string& key);                                  // k
// The host's answer to a caller whose key did not start the battle it waits to
// read: NotOpened is the bare K (the caller is asked again); any other reason says
// why no key of the caller's could start it now, with the file's name where one
// is meant.
std::string KeyRefused(KeyRefusal why = KeyRefusal::NotOpened, const std::string& file = {}); // K
std::string Assign(int side, uint32_t id, const std::vector<std::string>& paths); // t
std::string Switch(int side, uint32_t id, const std::string& name);       // u
std::string Promote(int position, int side);                              // y
// The host's word on who plays each side now (a SideHand), side 0's first, and
// on the turn timer's minutes that the side to move has for a phase.
std::string Hands(int side0, int side1, int minutes); // E
// The computer's plan as the machine that plays the side to move holds it: each
// order's priority and goal code, then, after a line feed, the plan's text.
std::string Plan(const std::vector<std::pair<uint32_t, int32_t>>& ranks, const std::string& text); // P
// The automatic defensive fire levels a side's Commander set, infantry's then guns'.
std::string AutoFire(int side, int infantry, int guns);                   // F
// A caller's request for the host's whole battle: its own could not follow a
// phase end.
std::string CopyRequest();                                                // R
// A caller's word to the host that it has read the host's last copy of the battle.
std::string CopyRead();                                                   // S
// The phase end of the phase the sender stands in, with the flag of one the turn
// timer (or the host for a side with nobody) ended.
std::string PhaseEnd(bool by_timer, int turn, int side, int phase);       // p
// Units left the map from the hex (Remove From Map): their item paths, in the
// order they were selected, so that every machine records the same removal.
std::string Removal(int column, int row, const std::vector<std::string>& paths); // X
} // namespace session_text
