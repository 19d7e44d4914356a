#pragma once

#include "foundation/List.h"
#include "model/Date.h"
#include "model/Objective.h"

#include <cstdint>
#include <string>
#include <string_view>

class WeatherData;

// The texts of the Info menu's reports that depend on nothing but their inputs:
// the objective line as fog of war lets it be seen, the weather forecast, the
// strength line of an organisation and the victory outcome.

// What the masking of an objective line reads: the raw line, whether Extreme Fog
// of War is on, the side to move, its other side, the side the victory points
// count for, and per side whether the computer plays it and whether it is under
// fog of war.
struct FogMaskInput {
    std::string_view line;
    bool extreme_fog = false;
    int side_to_move = 0;
    int other_side = 1;
    int point_side = 0;
    bool computer[2] = {false, false};
    bool fog[2] = {false, false};
};

// The objective line as it is shown. The line is cut into words at blanks only (a
// tab belongs to its word); each word is written back followed by one blank, its
// objective values hidden as Extreme Fog of War asks: a hidden value of one side
// becomes "?", a hidden value for both sides "0". A range written with parentheses
// comes out with square brackets. A word whose number does not fit an int is left
// as it stands.
std::string MaskFogValues(const FogMaskInput& input);

// "Low" for a chance of 33 or less, "Medium" up to 66, "High" above.
const char* ChanceWord(int chance);

// The weather report: "Current Weather: " with the weather's name ("Clear" for 0,
// "Unknown" for an index that names no record), two line breaks, "Forecast: " and
// the first later record's chance, name and start ("Unchanged" when the index is the
// last record or past it, nothing when no record starts later than `now`). Under fog
// of war the chance is told in words.
std::string WeatherForecastText(const List<WeatherData>& records, int index, const Date& now, bool fog);

// An organisation's line of the strength report: a tab per ancestor, the men in six
// columns, a tab, the name and, when some of the men are disrupted or routed, the
// share in good order (" [71%]").
std::string StrengthLine(int ancestors, int32_t strength, int32_t disrupted, std::string_view name);

// The victory report's figures for the point side F: L(s) sums the six point values
// of side s's losses, the total is P + L(other side of F) - L(F).
int64_t SidePointLoss(const LossPointsReport& report, int side);
int64_t VictoryTotal(const LossPointsReport& report, int32_t objective_points, int point_side);

// The outcome in words of a victory level (0-4) seen from the named point side:
// "Draw", or the side's name and the level's ("Rebel Minor Defeat").
std::string LevelOutcome(int level, std::string_view side_name);
// The outcome in words for the point side's name: the defeats are tested first,
// then the major victory, then the draw below the minor victory.
std::string VictoryOutcome(int64_t total, const int32_t levels[4], std::string_view side_name);

// The objective report's raw line before masking: the holder's side name, the hex
// in columns of three and the values: the kept values text, or for an exit
// objective (a negative value v for side 0) the number -v - 1 and " X", "?? X" when
// the holder is under fog of war.
std::string ObjectiveRawLine(int column, int row, const Objective& objective, bool holder_fog);
