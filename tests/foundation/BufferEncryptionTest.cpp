/*
 * Pins the stored form of CryptBuffer's password encryption: PBKDF2 key derivation, SHA-256, and
 * CBC enciphering with block padding. These are checked against fixed vectors, so files written by
 * one build still open in the next. The golden data must come out the same through
 * DecryptWithPassword and through Decrypt with the derived key. The failure cases expect a non-Ok
 * status with every output left empty. The in-place and piece-by-piece decipherers must agree with
 * whole decryption, including the padding check that PlainLength makes after Next.
 */
#include "foundation/BufferEncryption.h"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

// Turns each pair of hex digits into one byte, so "0a10" gives {10, 16}; a trailing odd digit is
// dropped by the loop bound.
static ByteBuffer FromHex(const std::string& hex)
{
    ByteBuffer bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

// Copies the characters as bytes, with no terminating zero, so the result compares equal to
// deciphered text.
static ByteBuffer FromText(const std::string& text)
{
    return ByteBuffer(text.begin(), text.end());
}

// Byte i is i * 7 + 3 cut to eight bits, so i = 0, 1, 36 and 37 give 3, 10, 255 and 6; any length
// gives the same bytes on every call.
static ByteBuffer Sequence(std::size_t length)
{
    ByteBuffer bytes(length);
    for (std::size_t i = 0; i < length; ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
    return bytes;
}

// Iterations are kept low here; the count is a parameter and the tests are about the form.
static constexpr int kIterations = 1000;
// The wrong-password case below differs from this password only by its last character.
static const std::string kPassword = "casual readers";

// Key, vector and ciphertext below were computed with independent tools, so the
// tests pin the format that files written by one build must keep for the next.
static const ByteBuffer kGoldenSalt = {1, 2, 3, 4, 5, 6, 7, 8};
// Sixty-four hex digits, the 32 bytes a buffer of KeyLength must match exactly for this password
// and salt at kIterations.
static const std::string kGoldenKey = "cf59a4811769748b32e358d1fda8f5fa0942acbf7de042cba6d5bb22c38e3f07";
static const std::string kGoldenIv = "000102030405060708090a0b0c0d0e0f";
static const std::string kGoldenPlain = "Hills, rivers and one bridge.";
// Thirty-two bytes, two blocks: the 29-byte golden text followed by three padding bytes.
static const std::string kGoldenCipher = "bbbb7562d147ad40ecba8195e814a4c1321b302807a94307a26c6354f67d9d53";

// The first check asks for 64 bytes with one iteration, so the derived length follows the size of
// the buffer passed in rather than KeyLength; the second ties the golden key to the password, salt
// and count used below.
TEST(BufferEncryptionTest, DeriveKeyMatchesPublishedPbkdf2Vector)
{
    ByteBuffer key(64);
    ASSERT_EQ(CryptBuffer::DeriveKey("passwd", FromText("salt"), 1, key), CryptStatus::Ok);
    EXPECT_EQ(key, FromHex("55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"
                           "49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783"));

    ByteBuffer mapKey(CryptBuffer::KeyLength);
    ASSERT_EQ(CryptBuffer::DeriveKey(kPassword, kGoldenSalt, kIterations, mapKey), CryptStatus::Ok);
    EXPECT_EQ(mapKey, FromHex(kGoldenKey));
}

// Sha256Hex returns the digest as 64 lowercase hex digits, and an empty input is hashed like any
// other.
TEST(BufferEncryptionTest, Sha256MatchesPublishedVectors)
{
    EXPECT_EQ(Sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(Sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

// Deciphers the golden data twice, once from the password and once from the stored key, so a
// change to either the key derivation or the cipher shows up here.
TEST(BufferEncryptionTest, DecryptsGoldenCiphertext)
{
    ByteBuffer plain;
    ASSERT_EQ(CryptBuffer::DecryptWithPassword(kPassword, kIterations, kGoldenSalt, FromHex(kGoldenIv),
                                               FromHex(kGoldenCipher), plain),
              CryptStatus::Ok);
    EXPECT_EQ(plain, FromText(kGoldenPlain));

    // Decrypt takes the key first and the vector last, unlike DecryptWithPassword, which takes
    // salt and then vector before the cipher text.
    ByteBuffer again;
    ASSERT_EQ(CryptBuffer::Decrypt(FromHex(kGoldenKey), FromHex(kGoldenCipher), FromHex(kGoldenIv), again),
              CryptStatus::Ok);
    EXPECT_EQ(again, plain);
}

// The enciphered length is the plain length rounded up to the next multiple of 16, with a whole
// extra block when it already is one: 0 and 15 give 16, 16 gives 32, and 1000 (62 blocks plus 8
// bytes) gives 63 blocks, 1008.
TEST(BufferEncryptionTest, PaddingAlwaysAddsOneToSixteenBytes)
{
    const struct {
        std::size_t plain;
        std::size_t enciphered;
    } cases[] = {{0, 16}, {1, 16}, {15, 16}, {16, 32}, {17, 32}, {1000, 1008}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.plain);
        // Salt, vector and output start empty; EncryptWithPassword fills them with SaltLength,
        // BlockLength and padded-length bytes.
        ByteBuffer data = Sequence(c.plain), salt, iv, enciphered, back;
        ASSERT_EQ(CryptBuffer::EncryptWithPassword(kPassword, kIterations, data, salt, iv, enciphered),
                  CryptStatus::Ok);
        EXPECT_EQ(salt.size(), CryptBuffer::SaltLength);
        EXPECT_EQ(iv.size(), CryptBuffer::BlockLength);
        EXPECT_EQ(enciphered.size(), c.enciphered);
        ASSERT_EQ(CryptBuffer::DecryptWithPassword(kPassword, kIterations, salt, iv, enciphered, back),
                  CryptStatus::Ok);
        EXPECT_EQ(back, data);
    }
}

// Two encryptions of the same data must differ in salt, vector and output, yet each must decipher
// with its own salt and vector.
TEST(BufferEncryptionTest, EachEncryptionDrawsFreshSaltAndVector)
{
    ByteBuffer data = Sequence(40);
    ByteBuffer salt1, iv1, enc1, salt2, iv2, enc2, back1, back2;
    ASSERT_EQ(CryptBuffer::EncryptWithPassword(kPassword, kIterations, data, salt1, iv1, enc1),
              CryptStatus::Ok);
    ASSERT_EQ(CryptBuffer::EncryptWithPassword(kPassword, kIterations, data, salt2, iv2, enc2),
              CryptStatus::Ok);
    EXPECT_NE(salt1, salt2);
    EXPECT_NE(iv1, iv2);
    EXPECT_NE(enc1, enc2);
    ASSERT_EQ(CryptBuffer::DecryptWithPassword(kPassword, kIterations, salt1, iv1, enc1, back1),
              CryptStatus::Ok);
    ASSERT_EQ(CryptBuffer::DecryptWithPassword(kPassword, kIterations, salt2, iv2, enc2, back2),
              CryptStatus::Ok);
    EXPECT_EQ(back1, data);
    EXPECT_EQ(back2, data);
}

// CBC has no integrity check: a wrong key usually fails the padding check, but a
// changed vector only garbles the first block. Either way the plain data must not
// come back as if nothing were wrong.
TEST(BufferEncryptionTest, WrongPasswordSaltVectorOrDataNeverGiveThePlainData)
{
    ByteBuffer data = Sequence(48), salt, iv, enciphered;
    ASSERT_EQ(CryptBuffer::EncryptWithPassword(kPassword, kIterations, data, salt, iv, enciphered),
              CryptStatus::Ok);

    // Takes its buffer by value, so each case gets its own copy with one bit changed and the
    // originals stay intact for the other cases.
    auto flipped = [](ByteBuffer bytes, std::size_t at) {
        bytes[at] ^= 0x01;
        return bytes;
    };
    // Each case changes one input: the password, the count (one more iteration must already give
    // another key), the salt, the vector, or a byte in the first or the last of the 64 enciphered
    // bytes, 48 of data plus a whole padding block.
    const struct {
        const char* name;
        std::string password;
        int iterations;
        ByteBuffer salt, iv, enciphered;
    } cases[] = {
        {"password", "casual reader", kIterations, salt, iv, enciphered},
        {"empty password", "", kIterations, salt, iv, enciphered},
        {"iterations", kPassword, kIterations + 1, salt, iv, enciphered},
        {"salt", kPassword, kIterations, flipped(salt, 0), iv, enciphered},
        {"vector", kPassword, kIterations, salt, flipped(iv, 5), enciphered},
        {"first block", kPassword, kIterations, salt, iv, flipped(enciphered, 3)},
        {"last block", kPassword, kIterations, salt, iv, flipped(enciphered, enciphered.size() - 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts non-empty so a failing call is seen to clear it.
        ByteBuffer plain = {0xAA};
        CryptStatus status =
            CryptBuffer::DecryptWithPassword(c.password, c.iterations, c.salt, c.iv, c.enciphered, plain);
        // A wrong input may pass the padding check by chance, so Ok is allowed as long as the
        // bytes that come back differ from the data.
        EXPECT_TRUE(status != CryptStatus::Ok || plain != data);
        if (status != CryptStatus::Ok) {
            EXPECT_TRUE(plain.empty());
        }
    }
}

// The golden plain text ends in 13 bytes of data and the padding 03 03 03. Changing
// byte i of the first ciphertext block changes byte i of the second plain block the
// same way, so each case below forges a known padding.
TEST(BufferEncryptionTest, EveryPaddingByteIsChecked)
{
    const struct {
        std::size_t at;
        std::uint8_t change;
        bool valid;
    } cases[] = {
        {15, 0x03, false},        // last byte 00
        {15, 0x03 ^ 0x11, false}, // last byte 17, longer than a block
        {14, 0x01, false},        // 03 02 03
        {13, 0x07, false},        // 04 03 03
        {15, 0x03 ^ 0x01, true},  // 03 03 01: well-formed, so only the content can tell
    };
    ByteBuffer key = FromHex(kGoldenKey), iv = FromHex(kGoldenIv);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.at);
        ByteBuffer enciphered = FromHex(kGoldenCipher), plain;
        // XOR into the first ciphertext block garbles the first plain block but changes the same
        // byte of the second block by the same value: at 13 with 07, the padding byte 03 becomes
        // 04.
        enciphered[c.at] ^= c.change;
        CryptStatus status = CryptBuffer::Decrypt(key, enciphered, iv, plain);
        if (c.valid) {
            EXPECT_EQ(status, CryptStatus::Ok);
            // The forged 01 padding strips one byte, so 32 - 1 = 31 bytes come back instead of the
            // 29 of the text.
            EXPECT_EQ(plain.size(), 31u);
        } else {
            EXPECT_EQ(status, CryptStatus::DecryptFailed);
            EXPECT_TRUE(plain.empty());
        }
    }
}

// Wrong sizes and ranges are refused before any enciphering: a 31-byte or empty cipher text, a
// 15-byte vector and a 7-byte salt give BadLength; a 17-byte key and zero iterations give
// BadArgument.
TEST(BufferEncryptionTest, MalformedInputsAreRefusedWithoutOutput)
{
    ByteBuffer key = FromHex(kGoldenKey), iv = FromHex(kGoldenIv), enciphered = FromHex(kGoldenCipher);
    ByteBuffer truncated(enciphered.begin(), enciphered.end() - 1);
    ByteBuffer shortIv(iv.begin(), iv.end() - 1);
    ByteBuffer shortSalt(kGoldenSalt.begin(), kGoldenSalt.end() - 1);
    // Pre-filled so that the refusals are seen to empty the output; it is checked after the first
    // and the last decrypt call.
    ByteBuffer plain = {1, 2, 3};

    EXPECT_EQ(CryptBuffer::Decrypt(key, truncated, iv, plain), CryptStatus::BadLength);
    EXPECT_TRUE(plain.empty());
    EXPECT_EQ(CryptBuffer::Decrypt(key, ByteBuffer{}, iv, plain), CryptStatus::BadLength);
    EXPECT_EQ(CryptBuffer::Decrypt(key, enciphered, shortIv, plain), CryptStatus::BadLength);
    EXPECT_EQ(CryptBuffer::Decrypt(ByteBuffer(17), enciphered, iv, plain), CryptStatus::BadArgument);
    EXPECT_EQ(CryptBuffer::DecryptWithPassword(kPassword, kIterations, shortSalt, iv, enciphered, plain),
              CryptStatus::BadLength);
    EXPECT_EQ(CryptBuffer::DecryptWithPassword(kPassword, 0, kGoldenSalt, iv, enciphered, plain),
              CryptStatus::BadArgument);
    EXPECT_TRUE(plain.empty());

    // The encrypt outputs also start non-empty, and all three must be cleared when the negative
    // count is refused.
    ByteBuffer salt = {9}, newIv = {9}, out = {9};
    EXPECT_EQ(CryptBuffer::EncryptWithPassword(kPassword, -5, Sequence(4), salt, newIv, out),
              CryptStatus::BadArgument);
    EXPECT_TRUE(salt.empty() && newIv.empty() && out.empty());
}

// Keys of 16, 24 and 32 bytes all work; Encrypt supplies its own vector, and Decrypt reads it
// without changing it.
TEST(BufferEncryptionTest, AcceptsEveryAesKeySize)
{
    for (std::size_t keyLength : {16u, 24u, 32u}) {
        SCOPED_TRACE(keyLength);
        ByteBuffer key = Sequence(keyLength), data = Sequence(33), iv, enciphered, back;
        ASSERT_EQ(CryptBuffer::Encrypt(key, data, iv, enciphered), CryptStatus::Ok);
        // The copy shows afterwards that Decrypt left the vector untouched.
        ByteBuffer ivBefore = iv;
        ASSERT_EQ(CryptBuffer::Decrypt(key, enciphered, iv, back), CryptStatus::Ok);
        EXPECT_EQ(back, data);
        EXPECT_EQ(iv, ivBefore);
    }
}

// The repeatable form gives the same salt, vector and bytes for the same password and text, and
// its output still deciphers with the ordinary DecryptWithPassword; another password must give
// another salt and output.
TEST(BufferEncryptionTest, RepeatableEncryptionGivesTheSameBytesAndDecrypts)
{
    const std::string text = "terrain and levels";
    // The string's bytes are viewed as a span of bytes without copying them.
    std::span<const std::uint8_t> plain(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    ByteBuffer salt1, iv1, out1, salt2, iv2, out2, back;
    ASSERT_EQ(CryptBuffer::EncryptWithPasswordRepeatable("pw", 100, plain, salt1, iv1, out1), CryptStatus::Ok);
    ASSERT_EQ(CryptBuffer::EncryptWithPasswordRepeatable("pw", 100, plain, salt2, iv2, out2), CryptStatus::Ok);
    EXPECT_EQ(salt1, salt2);
    EXPECT_EQ(iv1, iv2);
    EXPECT_EQ(out1, out2);
    ASSERT_EQ(CryptBuffer::DecryptWithPassword("pw", 100, salt1, iv1, out1, back), CryptStatus::Ok);
    EXPECT_EQ(std::string(back.begin(), back.end()), text);

    ByteBuffer salt3, iv3, out3;
    ASSERT_EQ(CryptBuffer::EncryptWithPasswordRepeatable("other", 100, plain, salt3, iv3, out3), CryptStatus::Ok);
    EXPECT_NE(salt3, salt1);
    EXPECT_NE(out3, out1);
}

// In place, the deciphering gives what Decrypt gives: the golden text, and empty,
// block-sized and long data; the padding is checked as Decrypt checks it.
TEST(BufferEncryptionTest, InPlaceDecryptionMatchesWholeDecryption)
{
    const ByteBuffer key = FromHex(kGoldenKey), iv = FromHex(kGoldenIv);
    ByteBuffer golden = FromHex(kGoldenCipher);
    // Set to a value that no case yields, so the test sees that the call overwrote it.
    std::size_t plainLength = 99;
    ASSERT_EQ(CryptBuffer::DecryptInPlace(key, iv, golden, plainLength), CryptStatus::Ok);
    ASSERT_EQ(plainLength, kGoldenPlain.size());
    // The plain text is left at the front of the deciphered buffer, its first 29 bytes.
    EXPECT_EQ(ByteBuffer(golden.begin(), golden.begin() + 29), FromText(kGoldenPlain));

    // Empty data deciphers from a single padding block, 16 bytes from two blocks, and 200000,
    // itself a multiple of 16, from 200016 bytes.
    for (std::size_t length : {std::size_t{0}, std::size_t{16}, std::size_t{200000}}) {
        SCOPED_TRACE(length);
        ByteBuffer newIv, enciphered;
        ASSERT_EQ(CryptBuffer::Encrypt(key, Sequence(length), newIv, enciphered), CryptStatus::Ok);
        ASSERT_EQ(CryptBuffer::DecryptInPlace(key, newIv, enciphered, plainLength), CryptStatus::Ok);
        ASSERT_EQ(plainLength, length);
        EXPECT_EQ(ByteBuffer(enciphered.begin(), enciphered.begin() + static_cast<std::ptrdiff_t>(length)),
                  Sequence(length));
    }
}

// Deciphered piece after piece, whatever the cut into whole blocks, the data comes
// out as deciphered at once; pieces out of their setting are refused.
TEST(BufferEncryptionTest, PieceByPieceDecipheringMatchesWholeDeciphering)
{
    const ByteBuffer key = FromHex(kGoldenKey);
    const ByteBuffer plain = Sequence(1000);
    ByteBuffer iv, enciphered;
    ASSERT_EQ(CryptBuffer::Encrypt(key, plain, iv, enciphered), CryptStatus::Ok);
    ASSERT_EQ(enciphered.size(), 1008u);
    // Each cut sums to 1008; zero-length pieces must be accepted and change nothing, and pieces
    // may end on any block boundary.
    const std::vector<std::size_t> cuts[] = {{1008}, {16, 992}, {0, 512, 0, 480, 16}, {1008 - 16, 16}};
    for (const std::vector<std::size_t>& pieces : cuts) {
        SCOPED_TRACE(pieces.size());
        ByteBuffer data = enciphered;
        CryptInPlaceDecipher decipher;
        // Begin takes the key and vector; Next then deciphers each piece in place, so the chaining
        // must carry over from the last cipher block of one piece into the next.
        ASSERT_EQ(decipher.Begin(key, iv), CryptStatus::Ok);
        std::size_t at = 0;
        for (std::size_t piece : pieces) {
            ASSERT_EQ(decipher.Next(std::span<std::uint8_t>(data.data() + at, piece)), CryptStatus::Ok);
            at += piece;
        }
        std::size_t plainLength = 0;
        // Next only deciphers; the padding is read and checked afterwards by PlainLength on the
        // whole deciphered buffer.
        ASSERT_EQ(CryptBuffer::PlainLength(data, plainLength), CryptStatus::Ok);
        EXPECT_EQ(ByteBuffer(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(plainLength)), plain);
    }

    ByteBuffer data = enciphered;
    CryptInPlaceDecipher decipher;
    // Next before Begin is refused with CipherFailed.
    EXPECT_EQ(decipher.Next(data), CryptStatus::CipherFailed); // before Begin
    EXPECT_EQ(decipher.Begin(ByteBuffer(17), iv), CryptStatus::BadArgument);
    EXPECT_EQ(decipher.Begin(key, ByteBuffer(15)), CryptStatus::BadLength);
    ASSERT_EQ(decipher.Begin(key, iv), CryptStatus::Ok);
    // Twenty-four bytes is not a whole number of blocks, so Next refuses it and leaves the data
    // unchanged.
    EXPECT_EQ(decipher.Next(std::span<std::uint8_t>(data.data(), 24)), CryptStatus::BadLength);
    EXPECT_EQ(data, enciphered);
    std::size_t plainLength = 99;
    EXPECT_EQ(CryptBuffer::PlainLength(ByteBuffer(), plainLength), CryptStatus::BadLength);
    // A deciphered last byte of 17 claims more than a block of padding, so PlainLength fails and
    // resets plainLength to 0; a last block of sixteen 16s is a whole padding block, so the plain
    // length is 0.
    EXPECT_EQ(CryptBuffer::PlainLength(ByteBuffer(16, 17), plainLength), CryptStatus::DecryptFailed);
    EXPECT_EQ(plainLength, 0u);
    EXPECT_EQ(CryptBuffer::PlainLength(ByteBuffer(16, 16), plainLength), CryptStatus::Ok);
    EXPECT_EQ(plainLength, 0u);
}

// The four forged paddings of EveryPaddingByteIsChecked must also fail in place, with plainLength
// reset from 99 to 0.
TEST(BufferEncryptionTest, InPlaceDecryptionRefusesBadPaddingAndInputs)
{
    const ByteBuffer key = FromHex(kGoldenKey), iv = FromHex(kGoldenIv);
    const struct {
        std::size_t at;
        std::uint8_t change;
    } forged[] = {{15, 0x03}, {15, 0x03 ^ 0x11}, {14, 0x01}, {13, 0x07}}; // as in EveryPaddingByteIsChecked
    for (const auto& c : forged) {
        SCOPED_TRACE(c.at);
        ByteBuffer data = FromHex(kGoldenCipher);
        data[c.at] ^= c.change;
        std::size_t plainLength = 99;
        EXPECT_EQ(CryptBuffer::DecryptInPlace(key, iv, data, plainLength), CryptStatus::DecryptFailed);
        EXPECT_EQ(plainLength, 0u);
    }
    // A wrong-length cipher text or vector gives BadLength and a 17-byte key gives BadArgument;
    // comparing with an untouched golden copy shows the refused calls deciphered nothing.
    ByteBuffer truncated = FromHex(kGoldenCipher), empty, data = FromHex(kGoldenCipher);
    truncated.pop_back();
    std::size_t plainLength = 0;
    EXPECT_EQ(CryptBuffer::DecryptInPlace(key, iv, truncated, plainLength), CryptStatus::BadLength);
    EXPECT_EQ(CryptBuffer::DecryptInPlace(key, iv, empty, plainLength), CryptStatus::BadLength);
    EXPECT_EQ(CryptBuffer::DecryptInPlace(key, ByteBuffer(iv.begin(), iv.end() - 1), data, plainLength),
              CryptStatus::BadLength);
    EXPECT_EQ(CryptBuffer::DecryptInPlace(ByteBuffer(17), iv, data, plainLength), CryptStatus::BadArgument);
    EXPECT_EQ(data, FromHex(kGoldenCipher));
}
