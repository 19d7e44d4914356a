#pragma once

#include <concepts>
#include <iosfwd>
#include <sstream>
#include <string>

// The program's own heap string: one owned NUL-terminated byte buffer, exactly
// as long as the text, never null (the empty text owns a one-byte buffer). It
// does no character-set work; bytes compare as unsigned values. Every change
// reallocates, so long texts are built in an output string stream and converted
// once.
class TextString
{
  public:
    // The longest line GetLine takes: its scratch buffer holds this plus the terminator.
    static constexpr int kMaxLine = 10239;
    // The longest word Read takes.
    static constexpr int kMaxWord = 1023;

    TextString();
    TextString(const char* text);
    TextString(const TextString& other);
    explicit TextString(const std::ostringstream& stream);
    explicit TextString(const std::string& text);
    ~TextString();

    TextString& operator=(const TextString& other);
    TextString& operator=(const char* text);

    TextString& operator+=(const TextString& other);
    TextString& operator+=(const char* text);

    int Length() const;
    bool IsBlank() const;
    // The white space IsBlank skips: blank, tab, line feed, vertical tab, form feed
    // and carriage return; a byte of 128 or more never is.
    static bool IsWhiteSpace(unsigned char c)
    {
        return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
    }
    const char* Text() const { return m_text; }
    operator const char*() const { return m_text; }

    // Removes the last character when it is `c`; used to cut a trailing separator off a token.
    void Chop(char c);

    // Reads one line up to `delimiter`; one trailing carriage return is dropped so that
    // files written with CR LF read the same as files written with LF.
    void GetLine(std::istream& in, char delimiter);
    // GetLine with the line feed as delimiter, then every carriage return left at
    // the end removed as well: what the data-file readers take as a line's text,
    // so that a text read ("Rear" from "Rear\r\r") writes back and reads back the same.
    void GetTextLine(std::istream& in);
    // Removes every carriage return at the end of the text.
    void ChopCarriageReturns();
    // Reads one whitespace-delimited word.
    std::istream& Read(std::istream& in);
    std::ostream& Write(std::ostream& out) const;
    std::ostream& WriteLine(std::ostream& out, char end) const;

  private:
    void Replace(char* buffer);
    static char* Duplicate(const char* text);

    char* m_text;
};

int CompareText(const char* a, const char* b);

inline bool operator==(const TextString& a, const TextString& b)
{
    return CompareText(a, b) == 0;
}
inline bool operator==(const TextString& a, const char* b)
{
    return CompareText(a, b) == 0;
}
inline bool operator==(const char* a, const TextString& b)
{
    return CompareText(a, b) == 0;
}
inline bool operator!=(const TextString& a, const TextString& b)
{
    return CompareText(a, b) != 0;
}
inline bool operator!=(const TextString& a, const char* b)
{
    return CompareText(a, b) != 0;
}
inline bool operator!=(const char* a, const TextString& b)
{
    return CompareText(a, b) != 0;
}
inline bool operator<(const TextString& a, const TextString& b)
{
    return CompareText(a, b) < 0;
}
inline bool operator<(const TextString& a, const char* b)
{
    return CompareText(a, b) < 0;
}
inline bool operator<(const char* a, const TextString& b)
{
    return CompareText(a, b) < 0;
}
inline bool operator<=(const TextString& a, const TextString& b)
{
    return CompareText(a, b) <= 0;
}
inline bool operator<=(const TextString& a, const char* b)
{
    return CompareText(a, b) <= 0;
}
inline bool operator<=(const char* a, const TextString& b)
{
    return CompareText(a, b) <= 0;
}
inline bool operator>(const TextString& a, const TextString& b)
{
    return CompareText(a, b) > 0;
}
inline bool operator>(const TextString& a, const char* b)
{
    return CompareText(a, b) > 0;
}
inline bool operator>(const char* a, const TextString& b)
{
    return CompareText(a, b) > 0;
}
inline bool operator>=(const TextString& a, const TextString& b)
{
    return CompareText(a, b) >= 0;
}
inline bool operator>=(const TextString& a, const char* b)
{
    return CompareText(a, b) >= 0;
}
inline bool operator>=(const char* a, const TextString& b)
{
    return CompareText(a, b) >= 0;
}

TextString operator+(const TextString& a, const TextString& b);
TextString operator+(const TextString& a, const char* b);
TextString operator+(const char* a, const TextString& b);

// The conversion to a raw text would otherwise turn "text + number" into pointer
// arithmetic; numbers are formatted through an output string stream instead.
template <std::integral N> TextString operator+(const TextString&, N) = delete;
template <std::integral N> TextString operator+(N, const TextString&) = delete;
