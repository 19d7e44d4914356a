/*
 * Holds a bitmap as one byte block laid out like the body of a BMP file: the info header, then a
 * colour table of four bytes per entry in blue, green, red order, then pixel rows stored bottom-up
 * and padded to four bytes. ReadData fills the block from a stream only after every part has been
 * checked and read. WriteFile adds the file header and writes from a copy of the block. The QImage
 * constructor and ToImage convert in both directions, and PixelBytes bounds every size before a
 * block is allocated.
 */
#include "platform/Dib.h"

#include "foundation/Auxiliary.h"
#include "foundation/Logging.h"
#include "foundation/SafeFile.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <istream>
#include <system_error>

namespace
{
// Reads and writes are little-endian and done byte by byte, so the layout does not depend on the
// host's byte order.
std::uint32_t Read32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

std::uint16_t Read16(const std::uint8_t* p)
{
    return std::uint16_t(p[0] | p[1] << 8);
}

void Write32(std::uint8_t* p, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        p[i] = std::uint8_t(value >> (8 * i));
}

void Write16(std::uint8_t* p, std::uint16_t value)
{
    p[0] = std::uint8_t(value);
    p[1] = std::uint8_t(value >> 8);
}

bool ReadBytes(std::istream& in, void* into, std::size_t count)
{
    in.read(static_cast<char*>(into), static_cast<std::streamsize>(count));
    return static_cast<std::size_t>(in.gcount()) == count;
}

// The bytes of the pixel rows, or -1 when they would pass the limit.
std::int64_t PixelBytes(int bits, int width, int height)
{
    // Rows are padded to whole 4-byte words: 10 pixels at 4 bits take (40 + 31) / 32 * 4 = 8
    // bytes, and 3 pixels at 24 bits take 12.
    std::int64_t row = (std::int64_t(bits) * width + 31) / 32 * 4;
    // Dividing the limit by the row size tests row × height against the limit without doing the
    // multiplication.
    if (row > Dib::kMaxPixelBytes || height > Dib::kMaxPixelBytes / row)
        return -1;
    return row * height;
}
} // namespace

Dib::Dib(const char* file_name)
{
    const char* name = file_name ? file_name : "";
    if (_loglevel >= 2)
        logit(LOG_ENGINE, false, LOG_DEBUG, 0, __FILE__, __LINE__, "Dib", "in %s(), filename is %s", "Dib", name);
    // A missing or unopenable file is logged and leaves the Dib empty.
    if (!FileExists(name)) {
        logit(LOG_ENGINE, false, LOG_NOTICE, 100, __FILE__, __LINE__, "Dib", "in %s(), %s not found", "Dib", name);
        return;
    }
    std::ifstream in(OpenablePath(name), std::ios::binary);
    if (!in) {
        logit(LOG_ENGINE, false, LOG_NOTICE, 102, __FILE__, __LINE__, "Dib", "in %s(), %s file open error", "Dib",
              name);
        return;
    }
    ReadData(in);
}

Dib::Dib(std::istream& in)
{
    ReadData(in);
}

Dib::Dib(int width, int height, int colours)
{
    // Sizes or colour counts out of range leave the Dib empty instead of allocating a block.
    if (width >= 1 && height >= 1 && colours >= 0 && colours <= 256 &&
        PixelBytes(BitsFromColors(colours), width, height) >= 0)
        Allocate(width, height, colours);
}

Dib::Dib(const QImage& image)
{
    if (image.isNull())
        return;
    // Indexed and monochrome pictures stay indexed, at the depth their colour count needs; any
    // other format becomes 24-bit.
    bool indexed = image.format() == QImage::Format_Indexed8 || image.format() == QImage::Format_Mono ||
                   image.format() == QImage::Format_MonoLSB;
    QImage source = indexed ? image.convertToFormat(QImage::Format_Indexed8) : image.convertToFormat(QImage::Format_RGB32);
    // An indexed picture with no colours still gets one entry, so it is not taken as 24-bit.
    int colours = indexed ? std::max(1, static_cast<int>(source.colorCount())) : 0;
    if (PixelBytes(BitsFromColors(colours), source.width(), source.height()) < 0)
        return;
    Allocate(source.width(), source.height(), colours);
    for (int i = 0; i < colours; ++i)
        SetColor(i, source.color(i));
    int bits = BitsPerPixel();
    for (int y = 0; y < m_height; ++y) {
        // Image row y is stored at row height - 1 - y, because rows are kept bottom-up.
        std::uint8_t* row = Pixels() + std::size_t(m_height - 1 - y) * RowLength();
        for (int x = 0; x < m_width; ++x) {
            if (bits == 24) {
                QRgb colour = source.pixel(x, y);
                row[3 * x] = std::uint8_t(qBlue(colour));
                row[3 * x + 1] = std::uint8_t(qGreen(colour));
                row[3 * x + 2] = std::uint8_t(qRed(colour));
            } else {
                int index = source.pixelIndex(x, y);
                // Indexes are packed from the high bits down and ORed into the zeroed block: at 4
                // bits, x = 0 goes in bits 4 to 7 and x = 1 in bits 0 to 3.
                int shift = 8 - bits - (x * bits) % 8;
                row[x * bits / 8] |= std::uint8_t(index << shift);
            }
        }
    }
}

void Dib::Clear()
{
    m_block.clear();
    m_colours = m_width = m_height = 0;
}

void Dib::Allocate(int width, int height, int colours)
{
    int bits = BitsFromColors(colours);
    std::int64_t pixels = PixelBytes(bits, width, height);
    m_colours = colours;
    m_width = width;
    m_height = height;
    // The block starts zeroed, which that OR packing relies on; header fields not written here
    // stay 0.
    m_block.assign(std::size_t(kHeaderSize + 4 * colours + pixels), 0);
    std::uint8_t* header = m_block.data();
    Write32(header, kHeaderSize);
    Write32(header + 4, std::uint32_t(width));
    Write32(header + 8, std::uint32_t(height));
    Write16(header + 12, 1);
    Write16(header + 14, std::uint16_t(bits));
    Write32(header + 20, std::uint32_t(pixels));
    Write32(header + 32, std::uint32_t(colours));
}

int Dib::BitsPerPixel() const
{
    // Without a block, the depth follows the colour count; with one, the header's bit count is
    // used.
    if (m_block.empty())
        return BitsFromColors(m_colours);
    return Read16(m_block.data() + 14);
}

int Dib::BitsFromColors(int colours)
{
    if (colours <= 0)
        return 24;
    if (colours <= 2)
        return 1;
    if (colours <= 16)
        return 4;
    if (colours <= 256)
        return 8;
    return 24;
}

int Dib::ColorsFromBits(int bits)
{
    switch (bits) {
    case 1:
        return 2;
    case 4:
        return 16;
    case 8:
        return 256;
    case 24:
        return 0;
    // Any other depth gives -1, which ReadData rejects.
    default:
        return -1;
    }
}

bool Dib::ReadData(std::istream& in)
{
    TraceScope trace(2, "Dib::ReadData");
    // The Dib is emptied first, so any failure below leaves it empty.
    Clear();
    std::uint8_t file_header[kFileHeaderSize];
    if (!ReadBytes(in, file_header, sizeof file_header) || Read16(file_header) != 0x4D42)
        return false;
    std::int64_t offset = Read32(file_header + 10);
    // An offset of 0 gives no gap, so nothing is skipped before the pixels.
    std::int64_t gap = offset == 0 ? 0 : offset - kFileHeaderSize;

    std::uint8_t header[kHeaderSize];
    if (!ReadBytes(in, header, sizeof header))
        return false;
    std::int32_t width = std::int32_t(Read32(header + 4));
    std::int32_t height = std::int32_t(Read32(header + 8));
    int bits = Read16(header + 14);
    int depth_colours = ColorsFromBits(bits);
    // Only what the format note allows: anything else would size the block wrongly.
    if (Read32(header) != kHeaderSize || Read16(header + 12) != 1 || Read32(header + 16) != 0 ||
        depth_colours < 0 || width < 1 || height < 1)
        return false;
    std::int64_t pixels = PixelBytes(bits, width, height);
    if (pixels < 0)
        return false;

    std::uint32_t used = Read32(header + 32);
    // A count of 0, or one above what the depth allows, takes the depth's full table. A 24-bit
    // file has no table, so any count becomes 0, while an 8-bit file that uses 20 colours reads 20
    // entries.
    int colours = used == 0 || used > std::uint32_t(depth_colours) ? depth_colours : int(used);
    std::vector<std::uint8_t> block(std::size_t(kHeaderSize + 4 * colours + pixels));
    std::memcpy(block.data(), header, kHeaderSize);
    if (!ReadBytes(in, block.data() + kHeaderSize, std::size_t(4 * colours)))
        return false;
    // Bytes between the colour table and the pixel offset are skipped; an offset inside the table
    // gives a negative excess and skips nothing.
    std::int64_t excess = gap - (4 * colours + kHeaderSize);
    if (excess > 0 && !in.ignore(excess))
        return false;
    if (!ReadBytes(in, block.data() + kHeaderSize + 4 * colours, std::size_t(pixels)))
        return false;

    // The members change only after the whole file has been read.
    m_block = std::move(block);
    m_colours = colours;
    m_width = width;
    m_height = height;
    return true;
}

bool Dib::WriteFile(const char* file_name) const
{
    const char* name = file_name ? file_name : "";
    logit(LOG_ENGINE, false, LOG_INFO, 1, __FILE__, __LINE__, "Dib::WriteFile", "in %s(), opening %s for writing",
          "Dib::WriteFile", name);
    if (m_block.empty())
        return false;
    // The pixel size and the offset of the pixels, just past the headers and the colour table, are
    // computed afresh; the size goes into a copy of the block, so writing leaves this Dib
    // unchanged.
    std::uint32_t pixels = std::uint32_t(RowLength()) * std::uint32_t(m_height);
    std::uint32_t table_end = std::uint32_t(kFileHeaderSize + kHeaderSize + 4 * m_colours);
    std::uint8_t file_header[kFileHeaderSize] = {'B', 'M'};
    Write32(file_header + 2, table_end + pixels);
    Write32(file_header + 10, table_end);
    std::vector<std::uint8_t> block = m_block;
    Write32(block.data() + 20, pixels);
    SaveFailure failure = SaveFailure::None;
    bool saved = SaveFileSafely(
        name,
        [&](std::ostream& out) {
            out.write(reinterpret_cast<const char*>(file_header), sizeof file_header);
            out.write(reinterpret_cast<const char*>(block.data()), std::streamsize(block.size()));
            return static_cast<bool>(out);
        },
        nullptr, &failure);
    // Only a failure to create the file is logged here.
    if (!saved && failure == SaveFailure::Create)
        logit(LOG_ERRORS, false, LOG_ERROR, 102, __FILE__, __LINE__, "Dib::WriteFile", "%s file open error", name);
    return saved;
}

QRgb Dib::GetColor(int index) const
{
    // An index outside the table gives black; the stored blue, green, red entry is swapped back
    // into a QRgb.
    if (index < 0 || index >= m_colours)
        return qRgb(0, 0, 0);
    const std::uint8_t* entry = m_block.data() + kHeaderSize + 4 * index;
    return qRgb(entry[2], entry[1], entry[0]);
}

void Dib::SetColor(int index, QRgb colour)
{
    if (index < 0 || index >= m_colours)
        return;
    std::uint8_t* entry = m_block.data() + kHeaderSize + 4 * index;
    entry[0] = std::uint8_t(qBlue(colour));
    entry[1] = std::uint8_t(qGreen(colour));
    entry[2] = std::uint8_t(qRed(colour));
}

QRgb Dib::Pixel(int x, int y) const
{
    // Points outside the picture give black.
    if (m_block.empty() || x < 0 || y < 0 || x >= m_width || y >= m_height)
        return qRgb(0, 0, 0);
    const std::uint8_t* row = Pixels() + std::size_t(m_height - 1 - y) * RowLength();
    int bits = BitsPerPixel();
    if (bits == 24)
        return qRgb(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
    // Uses the same high-bits-first packing as the QImage constructor.
    int shift = 8 - bits - (x * bits) % 8;
    int index = (row[x * bits / 8] >> shift) & ((1 << bits) - 1);
    return GetColor(index);
}

QImage Dib::ToImage() const
{
    if (m_block.empty())
        return QImage();
    QImage image(m_width, m_height, QImage::Format_RGB32);
    int bits = BitsPerPixel();
    // Indexes beyond the table show black.
    QRgb table[256];
    for (int i = 0; i < 256; ++i)
        table[i] = GetColor(i);
    // For 24 bits the mask is unused; for 1, 4 and 8 bits it keeps the low bits of the shifted
    // byte.
    int mask = (1 << (bits == 24 ? 8 : bits)) - 1;
    for (int y = 0; y < m_height; ++y) {
        const std::uint8_t* row = Pixels() + std::size_t(m_height - 1 - y) * RowLength();
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        if (bits == 24) {
            for (int x = 0; x < m_width; ++x)
                line[x] = qRgb(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
            continue;
        }
        for (int x = 0; x < m_width; ++x) {
            int shift = 8 - bits - (x * bits) % 8;
            line[x] = table[(row[x * bits / 8] >> shift) & mask];
        }
    }
    return image;
}
