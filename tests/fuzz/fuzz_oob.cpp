// Order-of-battle files. A refused file leaves the order of battle empty; an
// accepted one writes a file that reads back and writes the same bytes.

#include "FuzzSupport.h"
#include "model/OB.h"

#include <sstream>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::QuietProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    OB ob;
    std::istringstream in{std::string(fuzz::Text(data, size))};
    ClearReadError();
    if (!ob.Read(in)) {
        FUZZ_CHECK(_read_error);
        FUZZ_CHECK(ob.Items().IsEmpty() && !ob.Wagon(0) && !ob.Wagon(1));
        return 0;
    }
    std::ostringstream first;
    FUZZ_CHECK(ob.Write(first));
    OB again;
    std::istringstream text(first.str());
    FUZZ_CHECK(again.Read(text));
    std::ostringstream second;
    FUZZ_CHECK(again.Write(second));
    FUZZ_CHECK(second.str() == first.str());
    return 0;
}
