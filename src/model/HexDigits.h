#pragma once

// Hexadecimal digits to bytes and back, for the sealed section of a map file.
// The decoder has a plain form and vector forms (SSE2, and AVX2 where the
// processor has it) for the millions of digits of a large sealed map; the vector
// forms must give the plain form's bytes and verdict for every input.

#include "foundation/BufferEncryption.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#endif

// The value of each hexadecimal digit, -1 for every other byte.
inline constexpr std::array<int8_t, 256> kHexDigits = [] {
    std::array<int8_t, 256> digits{};
    for (int c = 0; c < 256; ++c)
        digits[static_cast<std::size_t>(c)] = -1;
    for (int d = 0; d < 10; ++d)
        digits[static_cast<std::size_t>('0' + d)] = static_cast<int8_t>(d);
    for (int d = 0; d < 6; ++d) {
        digits[static_cast<std::size_t>('a' + d)] = static_cast<int8_t>(10 + d);
        digits[static_cast<std::size_t>('A' + d)] = static_cast<int8_t>(10 + d);
    }
    return digits;
}();

#if defined(__SSE2__)
// 32 hexadecimal digits into 16 bytes, all at once; false when one of them is not
// a digit. Random digits defeat a branch per digit, and a sealed 500 x 500 map
// holds millions of them.
inline bool DecodeHex16(const char* text, uint8_t* out)
{
    const __m128i zero = _mm_set1_epi8('0');
    const __m128i a = _mm_set1_epi8('a');
    const __m128i lower = _mm_set1_epi8(0x20);
    const __m128i nine = _mm_set1_epi8(9);
    const __m128i five = _mm_set1_epi8(5);
    const __m128i ten = _mm_set1_epi8(10);
    const __m128i low_byte = _mm_set1_epi16(0x00FF);
    __m128i valid = _mm_set1_epi8(-1);
    __m128i words[2];
    for (int half = 0; half < 2; ++half) {
        const __m128i chars = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + 16 * half));
        const __m128i digit = _mm_sub_epi8(chars, zero);
        const __m128i letter = _mm_sub_epi8(_mm_or_si128(chars, lower), a);
        const __m128i is_digit = _mm_cmpeq_epi8(_mm_min_epu8(digit, nine), digit);
        const __m128i is_letter = _mm_cmpeq_epi8(_mm_min_epu8(letter, five), letter);
        valid = _mm_and_si128(valid, _mm_or_si128(is_digit, is_letter));
        const __m128i value = _mm_or_si128(_mm_and_si128(is_digit, digit),
                                           _mm_andnot_si128(is_digit, _mm_add_epi8(letter, ten)));
        // Each 16-bit lane holds a high digit in its first byte and a low one in its second.
        words[half] =
            _mm_or_si128(_mm_slli_epi16(_mm_and_si128(value, low_byte), 4), _mm_srli_epi16(value, 8));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(words[0], words[1]));
    return _mm_movemask_epi8(valid) == 0xFFFF;
}
#endif

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define KDX_HEX_AVX2 1
// 64 hexadecimal digits into 32 bytes with the wider vectors where the processor
// has them: a digit's value is its low four bits, plus 9 for a letter (bit 6 set).
inline __attribute__((target("avx2"))) bool DecodeHex32(const char* text, uint8_t* out)
{
    const __m256i zero = _mm256_set1_epi8('0');
    const __m256i a = _mm256_set1_epi8('a');
    const __m256i lower = _mm256_set1_epi8(0x20);
    const __m256i nine = _mm256_set1_epi8(9);
    const __m256i five = _mm256_set1_epi8(5);
    const __m256i low_bits = _mm256_set1_epi8(0x0F);
    const __m256i letter_bit = _mm256_set1_epi8(0x40);
    // Each pair of digit values (high, low) into high * 16 + low.
    const __m256i weights = _mm256_set1_epi16(0x0110);
    __m256i valid = _mm256_set1_epi8(-1);
    __m256i words[2];
    for (int half = 0; half < 2; ++half) {
        const __m256i chars = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + 32 * half));
        const __m256i digit = _mm256_sub_epi8(chars, zero);
        const __m256i letter = _mm256_sub_epi8(_mm256_or_si256(chars, lower), a);
        const __m256i is_digit = _mm256_cmpeq_epi8(_mm256_min_epu8(digit, nine), digit);
        const __m256i is_letter = _mm256_cmpeq_epi8(_mm256_min_epu8(letter, five), letter);
        valid = _mm256_and_si256(valid, _mm256_or_si256(is_digit, is_letter));
        const __m256i is_letter_bit = _mm256_cmpeq_epi8(_mm256_and_si256(chars, letter_bit), letter_bit);
        const __m256i value =
            _mm256_add_epi8(_mm256_and_si256(chars, low_bits), _mm256_and_si256(is_letter_bit, nine));
        words[half] = _mm256_maddubs_epi16(value, weights);
    }
    // The packing works within each 128-bit half; the permutation puts the four
    // quarters back in order.
    const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(words[0], words[1]), 0xD8);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), packed);
    return _mm256_movemask_epi8(valid) == -1;
}

inline bool HasAvx2()
{
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
#endif

// The plain form, a digit at a time: the reference the vector forms are held to,
// and the tail they leave. Decodes 2 * count hexadecimal digits into count bytes;
// false when one of them is not a digit.
inline bool DecodeHexPlain(const char* text, std::size_t count, uint8_t* out)
{
    for (std::size_t i = 0; i < count; ++i) {
        const int high = kHexDigits[static_cast<unsigned char>(text[2 * i])];
        const int low = kHexDigits[static_cast<unsigned char>(text[2 * i + 1])];
        if ((high | low) < 0)
            return false;
        out[i] = static_cast<uint8_t>(high * 16 + low);
    }
    return true;
}

// The same with the widest vectors the processor has, then the plain form for the rest.
inline bool DecodeHexInto(const char* text, std::size_t count, uint8_t* out)
{
    std::size_t i = 0;
#if defined(KDX_HEX_AVX2)
    if (HasAvx2()) {
        for (; i + 32 <= count; i += 32) {
            if (!DecodeHex32(text + 2 * i, out + i))
                return false;
        }
    }
#endif
#if defined(__SSE2__)
    for (; i + 16 <= count; i += 16) {
        if (!DecodeHex16(text + 2 * i, out + i))
            return false;
    }
#endif
    return DecodeHexPlain(text + 2 * i, count - i, out + i);
}

// Appends the bytes of an even count of digits; false, adding nothing, on a non-digit.
inline bool DecodeHex(std::string_view text, ByteBuffer& bytes)
{
    if (text.size() % 2 != 0)
        return false;
    const std::size_t start = bytes.size();
    bytes.resize(start + text.size() / 2);
    if (!DecodeHexInto(text.data(), text.size() / 2, bytes.data() + start)) {
        bytes.resize(start);
        return false;
    }
    return true;
}

// Appends two lower-case digits per byte.
inline void EncodeHex(const uint8_t* bytes, std::size_t count, std::string& text)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    for (std::size_t i = 0; i < count; ++i) {
        text.push_back(kDigits[bytes[i] >> 4]);
        text.push_back(kDigits[bytes[i] & 0xF]);
    }
}
