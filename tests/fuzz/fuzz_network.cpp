// The texts another player sends during a game: one hex, the ammunition and
// losses, the fallen-leader list. The first byte picks the text, the second the
// battle version the texts follow. A refused text changes nothing; an accepted
// one is written, read back and written again the same.

#include "FuzzSupport.h"
#include "model/Count.h"

#include <fstream>
#include <sstream>

namespace
{
enum Kind { kHex, kAmmoAndLosses, kFallen, kKinds };

const HexCoor kHex11(1, 1);

std::string Written(const Count& battle, int kind)
{
    std::ostringstream out;
    switch (kind) {
    case kHex:
        FUZZ_CHECK(battle.WriteHex(out, kHex11.column, kHex11.row));
        break;
    case kAmmoAndLosses:
        FUZZ_CHECK(battle.WriteAmmoAndLosses(out));
        break;
    default:
        FUZZ_CHECK(battle.WriteFallenList(out));
        break;
    }
    return out.str();
}

bool Read(Count& battle, int kind, const std::string& text)
{
    std::istringstream in(text);
    switch (kind) {
    case kHex:
        return battle.ReadHex(in, kHex11, true);
    case kAmmoAndLosses:
        return battle.ReadAmmoAndLosses(in);
    default:
        return battle.ReadFallenList(in);
    }
}

Count& Battle()
{
    static Count battle;
    return battle;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::QuietProcess();
    static fuzz::GameFolder folder;
    std::ifstream file(std::string(KDX_TEST_DATA) + "/battle/Scenarios/full.scn", std::ios::binary);
    FUZZ_CHECK(Battle().Read(file, true));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const int32_t kVersions[] = {4, 5, 6, 12, 16, 17, 19};
    if (size < 2)
        return 0;
    const int kind = data[0] % kKinds;
    Count& battle = Battle();
    battle.SetVersion(kVersions[data[1] % (sizeof kVersions / sizeof kVersions[0])]);
    const std::string before = Written(battle, kind);
    if (!Read(battle, kind, std::string(fuzz::Text(data + 2, size - 2)))) {
        FUZZ_CHECK(Written(battle, kind) == before);
        return 0;
    }
    const std::string first = Written(battle, kind);
    FUZZ_CHECK(Read(battle, kind, first));
    FUZZ_CHECK(Written(battle, kind) == first);
    FUZZ_CHECK(Read(battle, kind, before));
    return 0;
}
