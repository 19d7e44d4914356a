#include "foundation/TextCipher.h"
#include "foundation/Logging.h"

#include <cstring>
#include <string>

void TextCipher::SetKey(const char* key)
{
    TraceScope trace(3, "TextCipher::SetKey");
    m_key = key;
    m_keyPosition = 0;
}

int TextCipher::NextKeyChar()
{
    if (m_keyPosition >= m_key.Length()) {
        m_keyPosition = 0;
        return 0;
    }
    // Key bytes are taken as unsigned: a byte of 128 or more then shifts forward
    // like any other instead of pushing the character out of the printable range.
    const auto shift = static_cast<unsigned char>(m_key.Text()[m_keyPosition++]);
    return shift == '_' ? 96 : shift;
}

const char* TextCipher::Encrypt(const char* text)
{
    TraceScope trace(3, "TextCipher::Encrypt");
    if (!text)
        text = "";
    if (m_key.Length() == 0)
        return text;
    // Built aside so that the text may be this object's own previous result.
    const std::size_t length = std::strlen(text);
    std::vector<char> output(length + 1, '\0');
    for (std::size_t i = 0; i < length; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (IsEnciphered(c))
            output[i] = static_cast<char>(kFirst + (c - kFirst + NextKeyChar()) % kRange);
        else
            output[i] = text[i];
    }
    m_output.swap(output);
    return m_output.data();
}

char* TextCipher::Decrypt(char* text)
{
    TraceScope trace(3, "TextCipher::Decrypt");
    if (!text || m_key.Length() == 0)
        return text;
    for (char* p = text; *p; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if (IsEnciphered(c)) {
            const int shift = NextKeyChar() % kRange;
            *p = static_cast<char>(kFirst + (c - kFirst - shift + kRange) % kRange);
        }
    }
    return text;
}

void TextCipher::Decrypt(TextString& text)
{
    if (m_key.Length() == 0)
        return;
    std::string plain = text.Text();
    Decrypt(plain.data());
    text = plain.c_str();
}
