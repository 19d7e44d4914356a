/*
 * Helpers for the record readers: a refusal that flags and logs the reason, a count read that
 * rejects negatives, a skip to the next line, and a bounds test of a hex against the map.
 */
#include "model/RecordText.h"

#include "foundation/Logging.h"
#include "foundation/ReadError.h"
#include "model/Direction.h"
#include "model/Map.h"

#include <istream>
#include <limits>

bool RefuseRecord(const char* function, const char* reason, SourceLocation where)
{
    SetReadError();
    if (_loglevel >= 2)
        logit(LOG_ENGINE, false, LOG_DEBUG, 0, where.file_name(), static_cast<int>(where.line()), function,
              "in %s(), %s", function, reason);
    return false;
}

bool ReadCount(std::istream& in, int32_t& count)
{
    int32_t read = 0;
    // On a failed read or a negative value, count keeps what it held.
    if (!(in >> read) || read < 0)
        return false;
    count = read;
    return true;
}

void SkipRestOfLine(std::istream& in)
{
    in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
}

bool IsHexOnMap(const Map& map, const HexCoor& hex)
{
    return map.OnMap(hex.column, hex.row);
}
