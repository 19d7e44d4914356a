/*
 * Keeps a text in a heap buffer that is never null, since every constructor and assignment goes
 * through Duplicate, which turns a null into an empty text. Each change builds a complete new
 * buffer first and only then hands it to Replace, which frees the old one. GetLine reads a bounded
 * line and drops one trailing carriage return, and GetTextLine then strips any that remain. Read
 * takes one whitespace-delimited word of at most kMaxWord characters.
 */
#include "foundation/TextString.h"

#include <cstring>
#include <istream>
#include <memory>
#include <ostream>

namespace
{
const char* OrEmpty(const char* text)
{
    return text ? text : "";
}

// A fresh buffer holding `a` followed by `b`.
char* Join(const char* a, const char* b)
{
    // Copying lb + 1 bytes of `b` brings its terminator along; Join("ab", "c") allocates 4 bytes
    // holding "abc".
    size_t la = std::strlen(a);
    size_t lb = std::strlen(b);
    char* buffer = new char[la + lb + 1];
    std::memcpy(buffer, a, la);
    std::memcpy(buffer + la, b, lb + 1);
    return buffer;
}
} // namespace

char* TextString::Duplicate(const char* text)
{
    // Joining with "" gives a private copy, so no string ever shares or aliases the caller's text.
    return Join(OrEmpty(text), "");
}

// The new buffer is always complete before the old one goes, so a string may be
// built from its own text.
void TextString::Replace(char* buffer)
{
    delete[] m_text;
    m_text = buffer;
}

TextString::TextString() : m_text(Duplicate("")) {}

TextString::TextString(const char* text) : m_text(Duplicate(text)) {}

TextString::TextString(const TextString& other) : m_text(Duplicate(other.m_text)) {}

TextString::TextString(const std::ostringstream& stream) : m_text(Duplicate(stream.str().c_str())) {}

TextString::TextString(const std::string& text) : m_text(Duplicate(text.c_str())) {}

TextString::~TextString()
{
    delete[] m_text;
}

TextString& TextString::operator=(const TextString& other)
{
    // Assigning a string to itself keeps the same buffer instead of allocating a copy.
    if (m_text != other.m_text)
        Replace(Duplicate(other.m_text));
    return *this;
}

TextString& TextString::operator=(const char* text)
{
    Replace(Duplicate(text));
    return *this;
}

TextString& TextString::operator+=(const TextString& other)
{
    Replace(Join(m_text, other.m_text));
    return *this;
}

TextString& TextString::operator+=(const char* text)
{
    // A null raw text appends nothing and leaves the buffer as it is.
    if (text)
        Replace(Join(m_text, text));
    return *this;
}

int TextString::Length() const
{
    return static_cast<int>(std::strlen(m_text));
}

bool TextString::IsBlank() const
{
    for (const char* p = m_text; *p; ++p)
        if (!IsWhiteSpace(static_cast<unsigned char>(*p)))
            return false;
    return true;
}

void TextString::Chop(char c)
{
    size_t length = std::strlen(m_text);
    // Only one trailing `c` goes; for "ab;;" and ';' the length is 4 and the new 4-byte buffer
    // holds "ab;".
    if (length == 0 || m_text[length - 1] != c)
        return;
    char* buffer = new char[length];
    std::memcpy(buffer, m_text, length - 1);
    buffer[length - 1] = '\0';
    Replace(buffer);
}

void TextString::GetLine(std::istream& in, char delimiter)
{
    auto scratch = std::make_unique<char[]>(kMaxLine + 1);
    // Cleared first so that a read that stores nothing leaves an empty text.
    scratch[0] = '\0';
    in.getline(scratch.get(), kMaxLine + 1, delimiter);
    size_t length = std::strlen(scratch.get());
    // Only one carriage return is dropped here; for "ab\r\r" GetTextLine's chop then leaves "ab".
    if (length > 0 && scratch[length - 1] == '\r')
        scratch[length - 1] = '\0';
    Replace(Duplicate(scratch.get()));
}

void TextString::GetTextLine(std::istream& in)
{
    GetLine(in, '\n');
    ChopCarriageReturns();
}

void TextString::ChopCarriageReturns()
{
    size_t length = std::strlen(m_text);
    size_t kept = length;
    // Counts back over every trailing carriage return, and nothing is allocated when there is
    // none.
    while (kept > 0 && m_text[kept - 1] == '\r')
        --kept;
    if (kept == length)
        return;
    char* buffer = new char[kept + 1];
    std::memcpy(buffer, m_text, kept);
    buffer[kept] = '\0';
    Replace(buffer);
}

std::istream& TextString::Read(std::istream& in)
{
    char word[kMaxWord + 1];
    word[0] = '\0';
    // The width limits extraction to kMaxWord characters, so the word always fits its array.
    in.width(kMaxWord + 1);
    in >> word;
    if (in.fail())
        word[0] = '\0';
    Replace(Duplicate(word));
    return in;
}

std::ostream& TextString::Write(std::ostream& out) const
{
    return out << m_text;
}

std::ostream& TextString::WriteLine(std::ostream& out, char end) const
{
    return out << m_text << end;
}

// strcmp orders bytes as unsigned values, which is the order the string promises.
// A null raw text counts as "" rather than crashing.
int CompareText(const char* a, const char* b)
{
    return std::strcmp(OrEmpty(a), OrEmpty(b));
}

TextString operator+(const TextString& a, const TextString& b)
{
    TextString result(a);
    result += b;
    return result;
}

TextString operator+(const TextString& a, const char* b)
{
    TextString result(a);
    result += b;
    return result;
}

TextString operator+(const char* a, const TextString& b)
{
    TextString result(a);
    result += b;
    return result;
}
