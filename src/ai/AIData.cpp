/*
 * Fills the twenty parameters with their defaults, then reads the file over them. Words go into a
 * scratch array seeded with the defaults, each at the slot kFileOrder names, and are copied in
 * only after the loop. A bad word therefore applies nothing of the file, while a short file keeps
 * the numbers it had.
 */
#include "ai/AIData.h"

#include "foundation/Auxiliary.h"
#include "foundation/CountingStreamBuffer.h"
#include "foundation/Logging.h"
#include "foundation/Startup.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <istream>
#include <iterator>

namespace
{
constexpr int kIdNotFound = 100;
constexpr int kIdOpenError = 102;
constexpr int kIdDataError = 1000;

// An optionally signed decimal integer in 32-bit range, and nothing else.
bool ParseInteger(const std::string& word, int32_t& value)
{
    const char* first = word.data();
    const char* last = word.data() + word.size();
    // from_chars takes a leading minus but no plus, so a plus is skipped only before a further
    // character that is not a minus: "+7" reads 7, while "+" and "+-7" fail.
    if (first != last && *first == '+' && last - first > 1 && first[1] != '-')
        ++first;
    int32_t parsed = 0;
    const auto [end, error] = std::from_chars(first, last, parsed, 10);
    // An out-of-range number fails here, and so does any trailing character, as in "7x".
    if (error != std::errc() || end != last)
        return false;
    value = parsed;
    return true;
}
} // namespace

AIData::AIData() : AIData(GamePath()) {}

AIData::AIData(const std::string& path)
{
    TraceScope trace(1, "AIData::AIData");
    Read(path);
}

void AIData::SetDefaults()
{
    for (int n = 0; n < kParameters; ++n)
        m_values[n] = kDefaults[n];
}

std::string AIData::GamePath()
{
    return ResolveGamePath(GameFile(_data_folder, "main.ai"));
}

AIData::Outcome AIData::Read(const std::string& path)
{
    SetDefaults();
    std::error_code error;
    if (!std::filesystem::exists(path, error)) {
        logit(LOG_ENGINE, false, LOG_WARNING, kIdNotFound, __FILE__, __LINE__, "AIData::AIData",
              "%s not found", path.c_str());
        return Outcome::kNotFound;
    }
    std::ifstream file;
    // A folder or other path that is not a regular file is never opened, so it reports an open
    // error.
    if (std::filesystem::is_regular_file(path, error))
        file.open(path, std::ios::binary);
    if (!file.is_open()) {
        logit(LOG_ERRORS, true, LOG_ERROR, kIdOpenError, __FILE__, __LINE__, "AIData::AIData",
              "%s file open error", path.c_str());
        return Outcome::kOpenError;
    }
    CountingStreamBuffer counting(file.rdbuf());
    std::istream in(&counting);
    int32_t read[kParameters];
    std::copy(std::begin(kDefaults), std::end(kDefaults), read);
    for (int position = 0; position < kParameters; ++position) {
        std::string word;
        if (!(in >> word))
            break;
        // The fourth word lands in parameter 4 and the seventh in parameter 3.
        if (!ParseInteger(word, read[kFileOrder[position]])) {
            logit(LOG_ERRORS, true, LOG_ERROR, kIdDataError, __FILE__, __LINE__, "AIData::AIData",
                  "%s file data error, at or before line %lld", path.c_str(),
                  static_cast<long long>(counting.ReportLine()));
            return Outcome::kDataError;
        }
    }
    std::copy(std::begin(read), std::end(read), m_values);
    return Outcome::kRead;
}
