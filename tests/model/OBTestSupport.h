#pragma once

#include "foundation/ReadError.h"
#include "model/OB.h"

#include <fstream>
#include <sstream>
#include <string>

// The order-of-battle fixtures live under tests/data/oob.
inline std::string OobFixture(const char* name)
{
    return std::string(KDX_TEST_DATA) + "/oob/" + name;
}

inline std::string ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Reads an order of battle from text, with the read-error flag cleared first.
inline bool ReadOB(OB& ob, const std::string& text)
{
    ClearReadError();
    std::istringstream in(text);
    return ob.Read(in);
}

inline bool LoadOB(OB& ob, const char* fixture)
{
    return ReadOB(ob, ReadWholeFile(OobFixture(fixture)));
}

inline std::string WrittenOB(const OB& ob)
{
    std::ostringstream out;
    ob.Write(out);
    return out.str();
}
