/*
 * Tests Dib against BMP bytes that BmpFixture builds, starting from the canonical form and
 * changing one field where a case needs it. Read passes the fixture's bytes through ReadData from
 * memory. FileBytes loads what WriteFile produced so that it can be compared byte for byte with
 * the fixture. The cases cover table sizes, skipped gaps, refused headers and sizes, round trips,
 * pixel unpacking order, colour table bounds and conversion from a QImage.
 */
#include "BmpFixture.h"

#include "platform/Dib.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>

namespace
{
// Returns the Dib even when ReadData fails, so callers can still check IsEmpty; ok is written only
// when a pointer is given.
Dib Read(const BmpFixture& fixture, bool* ok = nullptr)
{
    std::istringstream in(fixture.Text());
    Dib dib;
    bool read = dib.ReadData(in);
    if (ok)
        *ok = read;
    return dib;
}

std::vector<std::uint8_t> FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // istreambuf_iterator copies raw bytes, whitespace included; a file that cannot be opened
    // gives an empty vector.
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
} // namespace

TEST(Dib, ColourCountFollowsColoursUsedWithinTheDepth)
{
    struct Case {
        int bits;
        std::uint32_t used;
        int expected;
    };
    // A colours-used value of 0 means a full table for the depth (8 bits gives 256). Larger values
    // are capped at that size (300 gives 256). A 24-bit file has no table, even when the value is
    // 5.
    for (Case c : {Case{24, 0, 0}, Case{24, 5, 0}, Case{8, 0, 256}, Case{8, 300, 256}, Case{8, 10, 10},
                   Case{4, 0, 16}, Case{4, 5, 5}, Case{1, 0, 2}}) {
        BmpFixture f;
        f.bits = c.bits;
        f.colours_used = c.used;
        // The pixel offset sits right after exactly this many entries, so the rows only line up if
        // Dib reads that many.
        f.FillTable(c.expected);
        f.FillPixels();
        bool ok = false;
        Dib dib = Read(f, &ok);
        ASSERT_TRUE(ok) << c.bits << " bits, used " << c.used;
        EXPECT_EQ(dib.Colors(), c.expected) << c.bits << " bits, used " << c.used;
        EXPECT_EQ(dib.BitsPerPixel(), c.bits);
    }
}

TEST(Dib, GapBeforeThePixelsIsSkipped)
{
    BmpFixture f;
    f.bits = 24;
    f.width = 1;
    f.height = 2;
    // RowLength(24, 1) = (24 + 31) / 32 * 4 = 4, so each 3-byte pixel row carries one padding
    // byte.
    f.pixels = {1, 2, 3, 0, 4, 5, 6, 0}; // bottom row blue 1 green 2 red 3, top row 4 5 6
    // The offset becomes 14 + 40 + 0 + 6 = 60, so Dib must seek to the stated pixel offset rather
    // than read on after the table.
    f.gap = 6;
    bool ok = false;
    Dib dib = Read(f, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(dib.Pixel(0, 0), qRgb(6, 5, 4)); // the top-left pixel is the last row's first
    EXPECT_EQ(dib.Pixel(0, 1), qRgb(3, 2, 1));
}

TEST(Dib, RefusesWhatTheFormatDoesNotAllow)
{
    struct Case {
        const char* what;
        void (*change)(BmpFixture&);
    };
    // Each change breaks one rule of a valid 8-bit 2x2 file with 256 entries. For 24 bits at 8192
    // by 2731, the rows take 24576 * 2731 = 67,117,056 bytes, just above 64 MiB. The table case
    // needs 256 entries but finds 100.
    const Case cases[] = {
        {"other type", [](BmpFixture& f) { f.type = "MB"; }},
        {"2 planes", [](BmpFixture& f) { f.planes = 2; }},
        {"compressed", [](BmpFixture& f) { f.compression = 1; }},
        {"top-down", [](BmpFixture& f) { f.height = -2; }},
        {"header of 108 bytes", [](BmpFixture& f) { f.header_size = 108; }},
        {"header of 12 bytes", [](BmpFixture& f) { f.header_size = 12; }},
        {"16 bits", [](BmpFixture& f) { f.bits = 16; }},
        {"32 bits", [](BmpFixture& f) { f.bits = 32; }},
        {"width 0", [](BmpFixture& f) { f.width = 0; }},
        {"height 0", [](BmpFixture& f) { f.height = 0; }},
        {"rows overflow", [](BmpFixture& f) { f.width = 0x7FFFFFFF; f.height = 0x7FFFFFFF; }},
        {"rows above 64 MiB", [](BmpFixture& f) { f.bits = 24; f.table.clear(); f.width = 8192; f.height = 2731; }},
        {"rows cut short", [](BmpFixture& f) { f.pixels.pop_back(); }},
        {"table cut short", [](BmpFixture& f) { f.table.resize(100); f.pixels.clear(); }},
        {"header cut short", [](BmpFixture& f) { f.type = "BM"; f.header_size = 40; f.table.clear(); f.pixels.clear(); f.bits = 8; f.width = 2; f.height = 2; f.colours_used = 0; }},
    };
    for (const Case& c : cases) {
        BmpFixture f;
        f.FillTable(256);
        f.FillPixels();
        c.change(f);
        std::string text = f.Text();
        // Cutting to 30 bytes ends inside the 40-byte header that starts at byte 14.
        if (std::string(c.what) == "header cut short")
            text.resize(30);
        std::istringstream in(text);
        Dib dib;
        EXPECT_FALSE(dib.ReadData(in)) << c.what;
        // A refused file must leave nothing half read.
        EXPECT_TRUE(dib.IsEmpty()) << c.what;
    }
}

TEST(Dib, WritesBackByteForByte)
{
    QTemporaryDir folder;
    for (int bits : {1, 4, 8, 24}) {
        BmpFixture f;
        f.bits = bits;
        // The row lengths are 4, 4, 8 and 16 bytes for 5, 20, 40 and 120 bits of pixels.
        f.width = 5; // rows need padding at every depth
        f.height = 3;
        // The bytes can only match if the writer emits colours-used 0, a full table and the image
        // size as the row bytes.
        f.FillTable(Dib::ColorsFromBits(bits));
        f.FillPixels();
        Dib dib = Read(f);
        ASSERT_FALSE(dib.IsEmpty()) << bits;
        std::string path = (folder.path() + "/round.bmp").toStdString();
        ASSERT_TRUE(dib.WriteFile(path.c_str())) << bits;
        EXPECT_EQ(FileBytes(path), f.Bytes()) << bits << " bits";
    }
}

TEST(Dib, ImageSizeZeroStillWritesEveryRow)
{
    BmpFixture f;
    f.bits = 24;
    f.width = 3;
    f.height = 2;
    f.FillPixels();
    // Dib must take the row size from width and height instead: 12 bytes * 2 rows = 24.
    f.image_size = 0;
    Dib dib = Read(f);
    ASSERT_FALSE(dib.IsEmpty());
    QTemporaryDir folder;
    std::string path = (folder.path() + "/zero.bmp").toStdString();
    ASSERT_TRUE(dib.WriteFile(path.c_str()));
    f.image_size = -1; // the canonical form: the field holds the row bytes
    EXPECT_EQ(FileBytes(path), f.Bytes());
}

TEST(Dib, PixelsUnpackFromTheTopRowDown)
{
    BmpFixture f;
    f.bits = 1;
    f.width = 3;
    f.height = 2;
    f.table = {qRgb(0, 0, 0), qRgb(255, 255, 255)};
    // Within a row the highest bit is the leftmost pixel, and image row 0 is the file's last row.
    f.pixels = {0b10000000, 0, 0, 0, 0b01100000, 0, 0, 0}; // bottom row 1 0 0, top row 0 1 1
    QImage image = Read(f).ToImage();
    ASSERT_EQ(image.size(), QSize(3, 2));
    EXPECT_EQ(image.pixel(0, 0), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(1, 0), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(2, 0), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(0, 1), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(1, 1), qRgb(0, 0, 0));

    BmpFixture g;
    g.bits = 4;
    g.width = 2;
    g.height = 1;
    g.FillTable(16);
    // The high nibble (3) is the left pixel and the low nibble (12) the right one.
    g.pixels = {0x3C, 0, 0, 0};
    Dib dib = Read(g);
    EXPECT_EQ(dib.Pixel(0, 0), dib.GetColor(3));
    EXPECT_EQ(dib.Pixel(1, 0), dib.GetColor(12));
}

TEST(Dib, ColourTableEntriesOutOfRange)
{
    // 16 colours give 4 bits per pixel. Indices 16 and -1 lie outside 0 to 15, so reading them
    // gives black and writing index 16 leaves no trace.
    Dib dib(2, 2, 16);
    dib.SetColor(3, qRgb(10, 20, 30));
    dib.SetColor(16, qRgb(1, 1, 1));
    EXPECT_EQ(dib.GetColor(3), qRgb(10, 20, 30));
    EXPECT_EQ(dib.GetColor(16), qRgb(0, 0, 0));
    EXPECT_EQ(dib.GetColor(-1), qRgb(0, 0, 0));
    EXPECT_EQ(dib.BitsPerPixel(), 4);
}

TEST(Dib, MissingFileLeavesItEmpty)
{
    Dib dib("no such folder/none.bmp");
    EXPECT_TRUE(dib.IsEmpty());
    EXPECT_TRUE(dib.ToImage().isNull());
}

TEST(Dib, FromAnImageAndBack)
{
    QImage image(3, 2, QImage::Format_RGB32);
    image.fill(qRgb(1, 2, 3));
    image.setPixel(2, 1, qRgb(200, 100, 50));
    // A 32-bit RGB image becomes a 24-bit Dib, and converting back must give an equal image.
    Dib dib(image);
    EXPECT_EQ(dib.BitsPerPixel(), 24);
    EXPECT_EQ(dib.ToImage(), image);
}
