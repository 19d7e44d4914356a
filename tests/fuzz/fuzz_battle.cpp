// Scenarios and saved battles, read into the engine over a small game folder
// (the map, order of battle and parameter data of the battle fixtures). A
// refused battle leaves the read-error flag set; an accepted one is written,
// read back and written again to the same bytes.

#include "FuzzSupport.h"
#include "model/Count.h"

#include <sstream>

namespace
{
std::string Written(const Count& battle)
{
    std::ostringstream out;
    FUZZ_CHECK(battle.Write(out));
    return out.str();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::QuietProcess();
    static fuzz::GameFolder folder;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Count battle;
    static Count again;
    std::istringstream in{std::string(fuzz::Text(data, size))};
    const bool scenario = size % 2 == 0;
    const bool read = scenario ? battle.New(in) : battle.Read(in, true);
    if (!read) {
        FUZZ_CHECK(_read_error);
        return 0;
    }
    const std::string first = Written(battle);
    std::istringstream text(first);
    FUZZ_CHECK(again.Read(text, true));
    FUZZ_CHECK(Written(again) == first);
    return 0;
}
