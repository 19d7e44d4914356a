// The head reader of the file selection: any bytes, as a scenario or a saved
// battle in every special mode. It never reads a field line longer than its
// limit, and an enciphered file never shows more than its marker.

#include "FuzzSupport.h"
#include "model/BattleHead.h"

#include <sstream>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const bool scenario = data[0] & 1;
    const int modes[] = {0, 1, 2, 3, 5};
    const int mode = modes[(data[0] >> 1) % 5];
    std::istringstream in(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
    const BattleHead head = ReadBattleHead(in, scenario, mode);
    FUZZ_CHECK(head.title.size() <= kHeadLineLength && head.turns.size() <= kHeadLineLength &&
               head.designer.size() <= kHeadLineLength);
    if (head.encrypted)
        FUZZ_CHECK(head.turns.empty() && head.designer.empty() &&
                   (head.title.empty() || head.title == "*** Encrypted ***"));
    return 0;
}
