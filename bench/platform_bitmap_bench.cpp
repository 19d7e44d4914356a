// Picture loading and drawing: transparent tiles drawn into the view's back buffer,
// against a plain copy of the same tile (the floor any transparent drawing pays),
// and reading a symbol sheet from its BMP bytes.
#include "platform/Bitmap.h"
#include "platform/Dib.h"
#include "platform/Xc.h"

#include <QPainter>

#include <benchmark/benchmark.h>

#include <sstream>

namespace
{
// A tile with a key-coloured border and a disc of colours inside.
QImage Tile(int side)
{
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(qRgb(255, 0, 255));
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            int dx = x - side / 2;
            int dy = y - side / 2;
            if (dx * dx + dy * dy < side * side / 5)
                image.setPixel(x, y, qRgb(x * 4 & 255, y * 4 & 255, 90));
        }
    return image;
}

void DrawTransparentTiles(benchmark::State& state)
{
    int side = static_cast<int>(state.range(0));
    XCBitmap tile(Tile(side));
    QImage buffer(3840, 2160, QImage::Format_ARGB32_Premultiplied);
    buffer.fill(qRgb(20, 60, 20));
    QPainter painter(&buffer);
    int x = 0;
    for (auto _ : state) {
        tile.DrawTransparent(&painter, XCRect{x, 100, x + side, 100 + side}, QPoint(0, 0));
        x = (x + side) % (3840 - side);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(DrawTransparentTiles)->Arg(32)->Arg(64)->Arg(128);

void CopyTiles(benchmark::State& state)
{
    int side = static_cast<int>(state.range(0));
    QImage tile = Tile(side).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QImage buffer(3840, 2160, QImage::Format_ARGB32_Premultiplied);
    buffer.fill(qRgb(20, 60, 20));
    QPainter painter(&buffer);
    int x = 0;
    for (auto _ : state) {
        XcBitBlt(&painter, XCRect{x, 100, x + side, 100 + side}, &tile, QPoint(0, 0), SRCCOPY);
        x = (x + side) % (3840 - side);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(CopyTiles)->Arg(32)->Arg(64)->Arg(128);

void ReadSymbolSheet(benchmark::State& state)
{
    // A 24-bit sheet of 12 by 40 cells of 64 pixels, written once and read again.
    QImage sheet(12 * 64, 40 * 64, QImage::Format_RGB32);
    sheet.fill(qRgb(255, 0, 255));
    Dib dib(sheet);
    std::string bytes;
    {
        const std::vector<std::uint8_t>& block = dib.Block();
        std::uint32_t size = 14 + std::uint32_t(block.size());
        std::uint8_t header[14] = {'B', 'M', std::uint8_t(size), std::uint8_t(size >> 8), std::uint8_t(size >> 16),
                                   std::uint8_t(size >> 24), 0, 0, 0, 0, 54, 0, 0, 0};
        bytes.assign(reinterpret_cast<const char*>(header), 14);
        bytes.append(reinterpret_cast<const char*>(block.data()), block.size());
    }
    for (auto _ : state) {
        std::istringstream in(bytes);
        Dib read(in);
        XCBitmap bitmap(read);
        benchmark::DoNotOptimize(bitmap.Width());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(ReadSymbolSheet)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
