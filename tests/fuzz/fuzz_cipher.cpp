// The text cipher and the buffer decryption. The first byte picks the case.
// Text cipher: the first line is the key, the rest a text; deciphering and
// enciphering again gives the text back. Buffer decryption: 8 bytes of salt and
// 16 of vector, then the enciphered data; a failure leaves no output, and what
// deciphers enciphers and deciphers back the same.

#include "FuzzSupport.h"
#include "foundation/BufferEncryption.h"
#include "foundation/TextCipher.h"

#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::QuietProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const std::string_view rest = fuzz::Text(data + 1, size - 1);
    if (data[0] % 2 == 0) {
        const size_t line = rest.find('\n');
        const std::string key(rest.substr(0, line));
        std::string text(line == std::string_view::npos ? std::string_view() : rest.substr(line + 1));
        text = text.c_str(); // the cipher works on terminated texts
        TextCipher decipher;
        decipher.SetKey(key.c_str());
        std::string plain = text;
        decipher.Decrypt(plain.data());
        TextCipher encipher;
        encipher.SetKey(key.c_str());
        FUZZ_CHECK(std::string(encipher.Encrypt(plain.c_str())) == text);
        return 0;
    }
    constexpr size_t kHead = CryptBuffer::SaltLength + CryptBuffer::BlockLength;
    if (rest.size() < kHead)
        return 0;
    const auto* bytes = reinterpret_cast<const uint8_t*>(rest.data());
    std::span<const uint8_t> salt(bytes, CryptBuffer::SaltLength);
    std::span<const uint8_t> iv(bytes + CryptBuffer::SaltLength, CryptBuffer::BlockLength);
    std::span<const uint8_t> enciphered(bytes + kHead, rest.size() - kHead);
    ByteBuffer plain{1, 2, 3};
    if (CryptBuffer::DecryptWithPassword("fuzz", 1, salt, iv, enciphered, plain) != CryptStatus::Ok) {
        FUZZ_CHECK(plain.empty());
        return 0;
    }
    ByteBuffer newSalt, newIv, sealed, back;
    FUZZ_CHECK(CryptBuffer::EncryptWithPassword("fuzz", 1, plain, newSalt, newIv, sealed) == CryptStatus::Ok);
    FUZZ_CHECK(CryptBuffer::DecryptWithPassword("fuzz", 1, newSalt, newIv, sealed, back) == CryptStatus::Ok);
    FUZZ_CHECK(back == plain);
    return 0;
}
