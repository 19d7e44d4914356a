// Parameter data files. A refused file changes nothing and sets the read-error
// flag; an accepted one is read again the same way.

#include "FuzzSupport.h"
#include "model/Pdata.h"

#include <sstream>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::QuietProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(fuzz::Text(data, size));
    Pdata pdata;
    std::istringstream in(text);
    ClearReadError();
    if (!pdata.Read(in)) {
        FUZZ_CHECK(_read_error);
        return 0;
    }
    Pdata again;
    std::istringstream twice(text);
    FUZZ_CHECK(again.Read(twice));
    for (char code = 32; code < 127; ++code)
        for (int range : {1, 5, 100})
            FUZZ_CHECK(again.WeaponValue(code, range) == pdata.WeaponValue(code, range));
    return 0;
}
