#pragma once

#include <streambuf>
#include <string>

// A read-only stream buffer over bytes that stay in place while it is used: a
// stream reads them where they are, with no copy.
class BytesBuffer : public std::streambuf
{
  public:
    explicit BytesBuffer(const std::string& bytes)
    {
        char* begin = const_cast<char*>(bytes.data());
        setg(begin, begin, begin + bytes.size());
    }
};
