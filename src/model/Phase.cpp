/*
 * Names the phases and sides, and moves a Phase through the sequence of play. Next picks one of
 * three schemes from its flags. Each scheme either steps within the turn by changing side and
 * phase or, once the second side is done, starts a new turn through StartNextTurn. Read checks
 * every field before storing any of them, and Write emits the fields in the order Read takes them.
 */
#include "model/Phase.h"

#include <istream>
#include <ostream>
#include <sstream>

#include "foundation/Logging.h"
#include "foundation/ReadError.h"

const char* PhaseName(int phase)
{
    switch (phase) {
    case MovementPhase:
        return "Movement Phase";
    case DefensiveFirePhase:
        return "Defensive Fire Phase";
    case OffensiveFirePhase:
        return "Offensive Fire Phase";
    case MeleePhase:
        return "Melee Phase";
    default:
        return "";
    }
}

const char* SideName(int side)
{
    switch (side) {
    case 0:
        return "Union";
    case 1:
        return "Rebel";
    default:
        return "Unknown";
    }
}

char SideLetter(int side)
{
    switch (side) {
    case 0:
        return 'A';
    case 1:
        return 'B';
    default:
        return 'X';
    }
}

bool Phase::Next(int firstSide, int minutesPerTurn, bool phasePlay, bool meleePhase)
{
    TraceScope trace(2, "Phase::Next");
    // phasePlay wins over meleePhase: with both set, the melee-phase scheme is never used.
    if (phasePlay)
        return NextInPhasePlay(firstSide, minutesPerTurn);
    if (meleePhase)
        return NextWithMeleePhase(firstSide, minutesPerTurn);
    return NextInTurnPlay(firstSide, minutesPerTurn);
}

void Phase::StartNextTurn(int firstSide, int minutesPerTurn)
{
    // Reached only after the caller has checked that the turn is below the last one, so stepping
    // never carries the turn past _last_turn.
    _side = firstSide;
    _phase = MovementPhase;
    ++_turn;
    AddMinutes(minutesPerTurn);
}

// Each side's turn runs Movement, the other side's Defensive Fire, its own
// Offensive Fire and Melee; the second side's Melee ends the turn.
bool Phase::NextInPhasePlay(int firstSide, int minutesPerTurn)
{
    int other = OtherSide(firstSide);
    switch (_phase) {
    case MovementPhase:
        // Defensive fire belongs to the side not moving, so the side flips here and flips back for
        // offensive fire. With firstSide 0 the order is 0 Movement, 1 Defensive Fire, 0 Offensive
        // Fire, 0 Melee, 1 Movement, 0 Defensive Fire, 1 Offensive Fire, 1 Melee, and then turn+1
        // with 0 Movement.
        _side = OtherSide(_side);
        _phase = DefensiveFirePhase;
        return true;
    case DefensiveFirePhase:
        _side = OtherSide(_side);
        _phase = OffensiveFirePhase;
        return true;
    case OffensiveFirePhase:
        _phase = MeleePhase;
        return true;
    default:
        // The first side's melee is over, so the second side begins its movement.
        if (_side != other) {
            _side = other;
            _phase = MovementPhase;
            return true;
        }
        // Tested before anything changes, so a false return leaves side, phase, turn and clock as
        // they were.
        if (_turn >= _last_turn)
            return false;
        StartNextTurn(firstSide, minutesPerTurn);
        return true;
    }
}

// Movement then Melee for each side. A phase other than these two (left over
// from phase play) ends the side's turn. The turn never runs past the last one,
// whichever phase the second side is in.
bool Phase::NextWithMeleePhase(int firstSide, int minutesPerTurn)
{
    if (_phase == MovementPhase) {
        _phase = MeleePhase;
        return true;
    }
    return NextInTurnPlay(firstSide, minutesPerTurn);
}

bool Phase::NextInTurnPlay(int firstSide, int minutesPerTurn)
{
    // After the first side, the second side moves. A second side in any phase ends the turn
    // instead.
    if (_side == firstSide) {
        _side = OtherSide(firstSide);
        _phase = MovementPhase;
        return true;
    }
    if (_turn >= _last_turn)
        return false;
    StartNextTurn(firstSide, minutesPerTurn);
    return true;
}

TextString Phase::Title(bool phasePlay) const
{
    std::ostringstream out;
    out << Text().Text();
    if (_side == 0)
        out << " Union";
    else if (_side == 1)
        out << " Confederate";
    // In turn play the movement phase stands for the side's whole turn and reads "Turn". Every
    // other phase, melee included, prints its phase name.
    out << ' ' << (!phasePlay && _phase == MovementPhase ? "Turn" : PhaseName(_phase));
    out << ", Turn " << _turn << " of " << _last_turn;
    return TextString(out);
}

bool Phase::Read(std::istream& in)
{
    TraceScope trace(1, "Phase::Read");
    Date date;
    if (!date.Read(in))
        return false;
    int side = 0, phase = 0, turn = 0, lastTurn = 0;
    if (!(in >> side >> phase >> turn >> lastTurn))
        return false;
    // All fields are checked before any is stored, so a rejected line leaves the date and phase
    // untouched. The turn is only clamped below, never rejected.
    if ((side != 0 && side != 1) || phase < 0 || phase >= kPhases || lastTurn < 1) {
        if (_loglevel >= 2)
            logit(LOG_ENGINE, false, LOG_DEBUG, 0, __FILE__, __LINE__, "Phase::Read",
                  "in %s(), side %d, phase %d, last turn %d out of range", "Phase::Read", side, phase,
                  lastTurn);
        SetReadError();
        // Failing the stream as well stops callers that test only the stream.
        in.setstate(std::ios::failbit);
        return false;
    }
    SetDate(date);
    _side = side;
    _phase = phase;
    _turn = turn < 0 ? 0 : turn;
    _last_turn = lastTurn;
    return true;
}

std::ostream& Phase::Write(std::ostream& out) const
{
    TraceScope trace(1, "Phase::Write");
    Date::Write(out);
    // Single blanks between fields, in the order Read expects: date, side, phase, turn, last turn.
    return out << ' ' << _side << ' ' << _phase << ' ' << _turn << ' ' << _last_turn;
}
