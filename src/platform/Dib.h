#pragma once

#include <QImage>
#include <QRgb>

#include <cstdint>
#include <iosfwd>
#include <vector>

// A device-independent bitmap as a BMP file holds it (docs/formats.md, "Bitmap
// files"): one block with the 40-byte information header, the colour table and the
// pixel rows, bottom row first. Depths of 1, 4, 8 and 24 bits.
class Dib
{
  public:
    static constexpr int kHeaderSize = 40;
    static constexpr int kFileHeaderSize = 14;
    // The most pixel bytes a file may hold.
    static constexpr std::int64_t kMaxPixelBytes = std::int64_t(64) << 20;

    Dib() = default;
    // Reads a BMP file; a missing or unreadable file leaves the Dib empty and is logged.
    explicit Dib(const char* file_name);
    explicit Dib(std::istream& in);
    // The pixels of an image: an indexed image keeps its colour table, any other
    // becomes 24 bits.
    explicit Dib(const QImage& image);
    // A blank bitmap with a zeroed colour table and zeroed pixels; 0 colours means 24 bits.
    Dib(int width, int height, int colours);

    // Reads a BMP file from the stream; on failure the Dib is empty.
    bool ReadData(std::istream& in);
    // Writes the BMP file; false when it could not be written.
    bool WriteFile(const char* file_name) const;

    bool IsEmpty() const { return m_block.empty(); }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    int Colors() const { return m_colours; }
    int BitsPerPixel() const;
    int RowLength() const { return RowLength(BitsPerPixel(), m_width); }

    // One colour-table entry; reading out of range gives black, setting does nothing.
    QRgb GetColor(int index) const;
    void SetColor(int index, QRgb colour);

    // The pixel rows, bottom row first.
    const std::uint8_t* Pixels() const { return m_block.data() + PixelOffset(); }
    std::uint8_t* Pixels() { return m_block.data() + PixelOffset(); }
    // The header, colour table and pixels as written after the file header.
    const std::vector<std::uint8_t>& Block() const { return m_block; }

    // The colour at (x, y), y counted from the top row.
    QRgb Pixel(int x, int y) const;
    // The picture, opaque, (0, 0) at the top-left; a null image when empty.
    QImage ToImage() const;

    // Depth for a colour count: 0 gives 24, 1-2 give 1, 3-16 give 4, 17-256 give 8, more 24.
    static int BitsFromColors(int colours);
    // Colour count for a depth: 1, 4, 8 give 2, 16, 256; 24 gives 0; any other -1.
    static int ColorsFromBits(int bits);
    static int RowLength(int bits, int width) { return (bits * width + 31) / 32 * 4; }

  private:
    int PixelOffset() const { return kHeaderSize + 4 * m_colours; }
    void Clear();
    void Allocate(int width, int height, int colours);

    std::vector<std::uint8_t> m_block;
    int m_colours = 0;
    int m_width = 0;
    int m_height = 0;
};
