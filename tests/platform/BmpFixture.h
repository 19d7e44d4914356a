#pragma once

#include <QRgb>

#include <cstdint>
#include <string>
#include <vector>

// BMP files built byte by byte, in the canonical form the writer produces unless a
// field is changed on purpose.
struct BmpFixture {
    int bits = 8;
    std::int32_t width = 2;
    std::int32_t height = 2;
    std::uint32_t colours_used = 0;
    std::vector<QRgb> table;           // entries written into the file
    std::vector<std::uint8_t> pixels;  // rows as in the file, bottom row first
    std::uint32_t header_size = 40;
    std::uint16_t planes = 1;
    std::uint32_t compression = 0;
    std::int64_t image_size = -1;      // -1: row length times height
    std::int64_t pixel_offset = -1;    // -1: right after the table
    int gap = 0;                       // junk bytes between the table and the rows
    std::string type = "BM";

    static int RowLength(int bits, int width) { return (bits * width + 31) / 32 * 4; }

    std::vector<std::uint8_t> Bytes() const
    {
        std::vector<std::uint8_t> out;
        auto put16 = [&](std::uint32_t v) {
            out.push_back(std::uint8_t(v));
            out.push_back(std::uint8_t(v >> 8));
        };
        auto put32 = [&](std::uint32_t v) {
            for (int i = 0; i < 4; ++i)
                out.push_back(std::uint8_t(v >> (8 * i)));
        };
        std::uint32_t table_end = 14 + 40 + 4 * std::uint32_t(table.size());
        std::uint32_t offset = pixel_offset >= 0 ? std::uint32_t(pixel_offset) : table_end + gap;
        out.push_back(std::uint8_t(type[0]));
        out.push_back(std::uint8_t(type[1]));
        put32(offset + std::uint32_t(pixels.size()));
        put32(0);
        put32(offset);
        put32(header_size);
        put32(std::uint32_t(width));
        put32(std::uint32_t(height));
        put16(planes);
        put16(std::uint16_t(bits));
        put32(compression);
        put32(image_size >= 0 ? std::uint32_t(image_size) : std::uint32_t(pixels.size()));
        put32(0);
        put32(0);
        put32(colours_used);
        put32(0);
        for (QRgb c : table) {
            out.push_back(std::uint8_t(qBlue(c)));
            out.push_back(std::uint8_t(qGreen(c)));
            out.push_back(std::uint8_t(qRed(c)));
            out.push_back(0);
        }
        for (int i = 0; i < gap; ++i)
            out.push_back(0xAB);
        out.insert(out.end(), pixels.begin(), pixels.end());
        return out;
    }

    std::string Text() const
    {
        std::vector<std::uint8_t> bytes = Bytes();
        return std::string(bytes.begin(), bytes.end());
    }

    // Pixel rows of the right size, each byte a running number.
    void FillPixels()
    {
        pixels.resize(std::size_t(RowLength(bits, width)) * std::size_t(height));
        for (std::size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = std::uint8_t(i * 7 + 1);
    }

    void FillTable(int count)
    {
        table.clear();
        for (int i = 0; i < count; ++i)
            table.push_back(qRgb(i, 255 - i, (i * 3) & 255));
    }
};
