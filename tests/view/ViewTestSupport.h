#pragma once

#include "../Golden.h"
#include "foundation/Logging.h"
#include "foundation/ReadError.h"
#include "foundation/Startup.h"
#include "model/Map.h"
#include "view/MapDraw.h"
#include "view/Sheets.h"

#include <QDir>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// The art's transparent key colour, whatever the alpha byte.
inline bool IsKey(QRgb pixel)
{
    return (pixel & 0xFFFFFF) == (Palette::kKey & 0xFFFFFF);
}

// How far apart two colours are: the sum of their channels' differences.
inline int Distance(QColor a, QColor b)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

// The home folder for a test: the build's game copy with the generated art, the log
// files in a temporary folder (the view notes every absent 3D sheet there).
class ArtHome
{
  public:
    explicit ArtHome(const char* home = KDX_GAME_COPY)
        : m_saved(_GameHomeDirectory), m_logs(LogRoot(m_log_dir))
    {
        _GameHomeDirectory = TextString(home);
    }
    ~ArtHome() { _GameHomeDirectory = m_saved; }

  private:
    static std::string LogRoot(const QTemporaryDir& dir)
    {
        QDir(dir.path()).mkpath("Logs");
        return dir.path().toStdString();
    }

    TextString m_saved;
    QTemporaryDir m_log_dir;
    ScopedLogPaths m_logs;
};

// Reads the shipped demo scenario into an engine, from the repository's game folder.
template <class Engine> bool ReadDemoBattle(Engine& battle)
{
    const TextString saved = _GameHomeDirectory;
    _GameHomeDirectory = TextString(KDX_GAME_DIR);
    std::ifstream in(std::string(KDX_GAME_DIR) + "/Scenarios/kessick.scn", std::ios::binary);
    ClearReadError();
    const bool ok = in && battle.Units::New(in) && !_read_error;
    _GameHomeDirectory = saved;
    return ok;
}

// A view of a map, with the zoom set and no window shown.
class TestView : public MapDraw
{
  public:
    explicit TestView(const Map& map, int zoom = 1) : MapDraw(map) { SetZoom(zoom, 0, 0); }
    using Geometry::StoreZoom;
};

// Compares a text record with its golden file under tests/data/view;
// KDX_UPDATE_GOLDENS=1 rewrites the file instead.
#define EXPECT_GOLDEN_RECORD(record, name)                                                                   \
    EXPECT_MATCHES_GOLDEN((record), std::string(KDX_TEST_DATA) + "/view/" + (name))

// The lines of a record that start with a prefix.
inline std::vector<std::string> LinesStarting(const std::vector<std::string>& lines,
                                              const std::string& prefix)
{
    std::vector<std::string> out;
    std::copy_if(lines.begin(), lines.end(), std::back_inserter(out),
                 [&](const std::string& line) { return line.rfind(prefix, 0) == 0; });
    return out;
}

inline bool Contains(const std::vector<std::string>& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Whether two pictures agree within 2 in every channel; `difference` gets, where they
// differ, each channel's difference brightened.
inline bool CompareImages(const QImage& actual, const QImage& golden, QImage& difference)
{
    if (actual.size() != golden.size())
        return false;
    difference = QImage(actual.size(), QImage::Format_RGB32);
    difference.fill(Qt::black);
    bool same = true;
    for (int y = 0; y < actual.height(); ++y)
        for (int x = 0; x < actual.width(); ++x) {
            QRgb a = actual.pixel(x, y), g = golden.pixel(x, y);
            int dr = std::abs(qRed(a) - qRed(g)), dg = std::abs(qGreen(a) - qGreen(g)),
                db = std::abs(qBlue(a) - qBlue(g));
            if (dr > 2 || dg > 2 || db > 2) {
                same = false;
                difference.setPixel(
                    x, y, qRgb(std::min(255, dr * 4), std::min(255, dg * 4), std::min(255, db * 4)));
            }
        }
    return same;
}

// Compares a picture with a golden image; KDX_UPDATE_GOLDENS=1 rewrites the golden
// instead. A mismatch leaves <stem>-actual.png and <stem>-difference.png in the
// test's working folder (the build folder).
inline void ExpectImageMatchesGolden(const QImage& actual, const QString& golden, const QString& stem)
{
    if (golden::Updating()) {
        QFile::remove(golden);
        EXPECT_TRUE(actual.save(golden));
        return;
    }
    QImage difference;
    if (!CompareImages(actual.convertToFormat(QImage::Format_RGB32), QImage(golden).convertToFormat(QImage::Format_RGB32),
                       difference)) {
        actual.save(stem + "-actual.png");
        if (!difference.isNull())
            difference.save(stem + "-difference.png");
        ADD_FAILURE() << "the picture differs from " << golden.toStdString() << "; see " << stem.toStdString()
                      << "-actual.png and -difference.png";
    }
}
