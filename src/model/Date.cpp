#include "model/Date.h"

#include <cstdio>
#include <istream>
#include <ostream>

#include "foundation/Logging.h"
#include "foundation/ReadError.h"

namespace
{

struct MonthEntry {
    int days;
    const char* name;
};

constexpr MonthEntry kMonths[12] = {
    {31, "January"}, {28, "February"}, {31, "March"},     {30, "April"},   {31, "May"},      {30, "June"},
    {31, "July"},    {31, "August"},   {30, "September"}, {31, "October"}, {30, "November"}, {31, "December"},
};

bool IsMonth(int month)
{
    return month >= 1 && month <= 12;
}

} // namespace

int DaysInMonth(int month)
{
    return IsMonth(month) ? kMonths[month - 1].days : 0;
}

const char* MonthName(int month)
{
    return IsMonth(month) ? kMonths[month - 1].name : "";
}

const char* AmPmText(int hour, int minute)
{
    if (hour == 0 && minute == 0)
        return "M ";
    if (hour == 12 && minute == 0)
        return "N ";
    return hour < 12 ? "AM" : "PM";
}

bool Date::IsValid(int /*year*/, int month, int day, int hour, int minute)
{
    return IsMonth(month) && day >= 1 && day <= DaysInMonth(month) && hour >= 0 && hour <= 23 &&
           minute >= 0 && minute <= 59;
}

// The carries divide rather than loop so that a long step costs nothing extra,
// and the day carry repeats per month so that a step of more than a day still
// lands on a real date; for the one-turn steps the engine makes both give the
// same result as carrying one unit at a time.
void Date::AddMinutes(int minutes)
{
    if (minutes <= 0)
        return;
    long long total = static_cast<long long>(_minute) + minutes;
    _minute = static_cast<int>(total % 60);
    long long hours = _hour + total / 60;
    _hour = static_cast<int>(hours % 24);
    long long day = _day + hours / 24;
    // Only code can make a month outside the calendar; such a date keeps its day.
    while (IsMonth(_month) && day > DaysInMonth(_month)) {
        day -= DaysInMonth(_month);
        if (++_month > 12) {
            ++_year;
            _month = 1;
        }
    }
    _day = static_cast<int>(day);
}

TextString Date::Text() const
{
    int dial = _hour % 12 == 0 ? 12 : _hour % 12;
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "%2d:%02d%s %s %d %d", dial, _minute, AmPmText(_hour, _minute),
                  MonthName(_month), _day, _year);
    return TextString(buffer);
}

TextString Date::NumericText() const
{
    char buffer[80];
    std::snprintf(buffer, sizeof buffer, "%02d:%02d %02d/%02d/%d", _hour, _minute, _month, _day, _year);
    return TextString(buffer);
}

bool Date::Read(std::istream& in)
{
    TraceScope trace(3, "Date::Read");
    int year = 0, month = 0, day = 0, hour = 0, minute = 0;
    if (!(in >> year >> month >> day >> hour >> minute))
        return false;
    if (!IsValid(year, month, day, hour, minute)) {
        if (_loglevel >= 2)
            logit(LOG_ENGINE, false, LOG_DEBUG, 0, __FILE__, __LINE__, "Date::Read",
                  "in %s(), date %d %d %d %d %d outside the calendar", "Date::Read", year, month, day, hour,
                  minute);
        SetReadError();
        in.setstate(std::ios::failbit);
        return false;
    }
    *this = Date(year, month, day, hour, minute);
    return true;
}

std::ostream& Date::Write(std::ostream& out) const
{
    return out << _year << ' ' << _month << ' ' << _day << ' ' << _hour << ' ' << _minute;
}
