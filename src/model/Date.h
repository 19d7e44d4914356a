#pragma once

#include <iosfwd>
#include <tuple>

#include "foundation/TextString.h"

// Length of a month 1..12 in a calendar without leap years; 0 for any other value.
int DaysInMonth(int month);
// "January" .. "December"; "" for a value outside 1..12.
const char* MonthName(int month);
// "AM" for hours 1..11, "PM" for 13..23; at exactly midnight "M " and at exactly
// noon "N ", so that every form has two characters and the texts line up.
const char* AmPmText(int hour, int minute);

// The battle's calendar and clock: year, month (1..12), day (1..month length),
// hour (0..23) and minute (0..59). There are no leap years.
class Date
{
  public:
    static constexpr int kDefaultYear = 1861;

    Date() = default;
    Date(int year, int month, int day, int hour, int minute)
        : _year(year), _month(month), _day(day), _hour(hour), _minute(minute)
    {
    }

    int Year() const { return _year; }
    int Month() const { return _month; }
    int Day() const { return _day; }
    int Hour() const { return _hour; }
    int Minute() const { return _minute; }

    // True when every field lies in its calendar range; what a reader accepts.
    static bool IsValid(int year, int month, int day, int hour, int minute);

    // Advances the clock by a non-negative number of minutes (a negative amount
    // changes nothing), carrying into hours, days, months and years.
    void AddMinutes(int minutes);
    void Clear() { *this = Date(); }

    // " 1:05PM July 1 1863": the hour on a 12-hour dial in two columns.
    TextString Text() const;
    // "13:05 07/01/1863".
    TextString NumericText() const;

    // Five decimal integers in field order. A value outside its range is a data
    // error: the read-error flag is set, the stream is marked failed and the date
    // is left unchanged; the date changes only when all five were good.
    bool Read(std::istream& in);
    // The five integers separated by one blank each, nothing before or after.
    std::ostream& Write(std::ostream& out) const;

    friend bool operator==(const Date& a, const Date& b) { return a.Fields() == b.Fields(); }
    friend bool operator!=(const Date& a, const Date& b) { return !(a == b); }
    friend bool operator<=(const Date& a, const Date& b) { return a.Fields() <= b.Fields(); }
    friend bool operator<(const Date& a, const Date& b) { return a.Fields() < b.Fields(); }
    friend bool operator>(const Date& a, const Date& b) { return b < a; }
    friend bool operator>=(const Date& a, const Date& b) { return b <= a; }

  protected:
    int _year = kDefaultYear;
    int _month = 1;
    int _day = 1;
    int _hour = 12;
    int _minute = 0;

  private:
    std::tuple<int, int, int, int, int> Fields() const { return {_year, _month, _day, _hour, _minute}; }
};
