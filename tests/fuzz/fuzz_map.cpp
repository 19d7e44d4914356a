// Map files as another player or another tool may send them: plain, scrambled,
// sealed and sub-map references (the sub-maps come from a small game folder). A
// refused file leaves the map as it was; an accepted one is written plain and
// sealed, and each reads back to the same map.

#include "FuzzSupport.h"
#include "model/Map.h"

#include <sstream>

namespace
{
// One seal iteration: the format's cost would leave the fuzzer nothing else to do.
MapFileOptions Options(int version = kMapVersionPlain)
{
    MapFileOptions options;
    options.log = false;
    options.seal_iterations = 1;
    options.version = version;
    return options;
}

std::string Written(const Map& map, int version)
{
    std::ostringstream out;
    FUZZ_CHECK(map.Write(out, Options(version)));
    return out.str();
}

bool Read(Map& map, const std::string& text)
{
    std::istringstream in(text);
    return map.Read(in, "fuzz.map", Options());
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
    Map map(3, 2);
    map.AddLabel(MapLabel(1.5, 0.5, 1, 1, "Before", 2));
    const std::string before = Written(map, kMapVersionPlain);
    ClearReadError();
    if (!Read(map, std::string(fuzz::Text(data, size)))) {
        FUZZ_CHECK(_read_error);
        FUZZ_CHECK(Written(map, kMapVersionPlain) == before);
        return 0;
    }
    const std::string plain = Written(map, kMapVersionPlain);
    for (int version : {kMapVersionPlain, kMapVersionSealed}) {
        Map again;
        FUZZ_CHECK(Read(again, Written(map, version)));
        FUZZ_CHECK(Written(again, kMapVersionPlain) == plain);
    }
    return 0;
}
