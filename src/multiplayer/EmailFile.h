#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

// The play-by-e-mail and hot-seat battle file: optional mail text, a header
// line, the enciphered passwords (PEMX only), the battle line, the battle, the
// Middle marker, the turn log and the Trailer marker.
inline constexpr const char* kPemHeader = "----- PEM Header -----";
inline constexpr const char* kPemxHeader = "----- PEMX Header -----";
inline constexpr const char* kPemMiddle = "----- PEM Middle -----";
inline constexpr const char* kPemTrailer = "----- PEM Trailer -----";
// The fixed key of enciphered files. It keeps casual readers out, nothing more.
inline constexpr const char* kEmailKeyText = "Varizudodi Vororad";
// The longest line the file may hold (a buffer of 10240 bytes with its zero).
constexpr size_t kMaxEmailLine = 10239;

// The battle line's values.
struct EmailBattleLine {
    int replay_flag = 0;
    int side = 0;
    int bid_a = -1;
    int bid_b = -1;
    // The battle's result level (0-4, seen from side 0) that the players agreed on
    // by an accepted bid, -1 for none. A fifth number, written only when set; a
    // reader that knows four numbers passes over it.
    int agreed = -1;
    // The battle had ended when the file was written: it opens ended, with no
    // turn to play. A sixth number, 1, written only when set (the agreed level
    // then stands before it, -1 for none); a reader of five numbers passes over it.
    bool ended = false;
};

// A bid as the file may carry it: a victory level 0-4, anything else no bid (-1).
int SanitizedBid(int bid);

// Everything a file holds, deciphered.
struct EmailFileData {
    bool enciphered = false;
    std::string passwords[2];
    EmailBattleLine line;
    // The battle section, one line feed after each line.
    std::string battle;
    // The seed the battle section gives: its stored bytes as signed bytes,
    // summed into 32 bits with wrap-around.
    uint32_t seed = 0;
    // The replay section (the writer's turn log), one line feed after each line.
    std::string replay;
    // The lines of the file (counted from 1) on which the battle state and the
    // replay section begin, for telling where a damaged section is damaged.
    int battle_line = 0;
    int replay_line = 0;
};

// Reads the whole file; false with the reason, and `data` in an unspecified
// state, when anything is missing or damaged; `stop_line`, when given, then
// holds the line of the file (counted from 1) where reading stopped. Carriage
// returns at a line's end are dropped.
bool ParseEmailFile(std::istream& in, EmailFileData& data, std::string& why, int* stop_line = nullptr);

// The seed of a battle section's stored lines (each without its line end).
uint32_t EmailSeed(const std::vector<std::string>& stored_lines);

// Writes the file: the header, the passwords when enciphered, the battle line
// and battle (`battle` holds the engine's text) and the turn log's lines.
bool WriteEmailFile(std::ostream& out, bool enciphered, const std::string passwords[2], const EmailBattleLine& line,
                    const std::string& battle, const std::string& turn_log);
