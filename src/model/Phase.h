#pragma once

#include <iosfwd>

#include "foundation/TextString.h"
#include "model/Date.h"

// The phases of a side's turn.
enum PhaseKind : int {
    MovementPhase = 0,
    DefensiveFirePhase = 1,
    OffensiveFirePhase = 2,
    MeleePhase = 3,
};

// "Movement Phase" .. "Melee Phase"; "" for any other value.
const char* PhaseName(int phase);
// "Union", "Rebel"; "Unknown" for any other value.
const char* SideName(int side);
// 'A', 'B'; 'X' for any other value.
char SideLetter(int side);
// 1 for 0, 0 for 1, -1 for anything else.
inline int OtherSide(int side)
{
    return side == 0 ? 1 : side == 1 ? 0 : -1;
}

// The battle's place in its sequence of play: the side to move, the phase of its
// turn, the turn and the number of turns, over the game time of Date.
class Phase : public Date
{
  public:
    static constexpr int kPhases = 4;

    Phase() = default;
    Phase(int side, int phase, const Date& date) : Date(date), _side(side), _phase(phase) {}

    int SideToMove() const { return _side; }
    int CurrentPhase() const { return _phase; }
    int Turn() const { return _turn; }
    int LastTurn() const { return _last_turn; }
    const Date& GetDate() const { return *this; }

    void SetSideToMove(int side) { _side = side; }
    void SetPhase(int phase) { _phase = phase; }
    void SetTurn(int turn) { _turn = turn; }
    void SetLastTurn(int lastTurn) { _last_turn = lastTurn; }
    void SetDate(const Date& date) { static_cast<Date&>(*this) = date; }

    void Clear() { *this = Phase(); }

    // Advances to the next step of play. firstSide moves first in every turn;
    // phasePlay plays each turn in four phases per side; meleePhase (used only
    // without phasePlay) gives each side a melee phase after its movement. The
    // turn number and the clock advance together. Returns false, changing
    // nothing, when the battle's last turn is over.
    bool Next(int firstSide, int minutesPerTurn, bool phasePlay, bool meleePhase);

    // " 1:05PM July 1 1863 Union Turn, Turn 3 of 20" in turn play,
    // " 1:05PM July 1 1863 Confederate Defensive Fire Phase, Turn 3 of 20" in phase play.
    TextString Title(bool phasePlay) const;

    // The phase line of the battle file: the date, then side, phase, turn and last
    // turn. A negative turn is read as 0. A side other than 0 or 1, a phase outside
    // 0..3 or a last turn below 1 is a data error: the read-error flag is set, the
    // stream is marked failed, and nothing is stored.
    bool Read(std::istream& in);
    std::ostream& Write(std::ostream& out) const;

  protected:
    int _side = 0;
    int _phase = MovementPhase;
    int _turn = 1;
    int _last_turn = 1;

  private:
    void StartNextTurn(int firstSide, int minutesPerTurn);
    bool NextInPhasePlay(int firstSide, int minutesPerTurn);
    bool NextWithMeleePhase(int firstSide, int minutesPerTurn);
    bool NextInTurnPlay(int firstSide, int minutesPerTurn);
};
