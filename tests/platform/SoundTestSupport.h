#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <mutex>

#include <QCoreApplication>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/XCSoundDS.h"

// Builders of WAVE bytes for the sound tests: whole files from chunks, so that a
// test can put any header, order or damage into a fixture of a few bytes.
namespace wave
{

inline void Put16(std::string& out, uint32_t v)
{
    out += char(v & 0xFF);
    out += char(v >> 8 & 0xFF);
}
inline void Put32(std::string& out, uint32_t v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// One chunk, padded to an even length.
inline std::string Chunk(const std::string& id, const std::string& body)
{
    std::string out = id;
    Put32(out, uint32_t(body.size()));
    out += body;
    if (body.size() % 2)
        out += '\0';
    return out;
}

// A "fmt " body; the byte rate and block size are written as given, not derived.
inline std::string Fmt(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits, uint32_t byte_rate,
                       uint16_t block)
{
    std::string body;
    Put16(body, tag);
    Put16(body, channels);
    Put32(body, rate);
    Put32(body, byte_rate);
    Put16(body, block);
    Put16(body, bits);
    return body;
}
inline std::string Fmt(uint16_t channels, uint32_t rate, uint16_t bits)
{
    return Fmt(1, channels, rate, bits, rate * channels * bits / 8, uint16_t(channels * bits / 8));
}

inline std::string Riff(const std::string& chunks)
{
    std::string out = "RIFF";
    Put32(out, uint32_t(chunks.size() + 4));
    return out + "WAVE" + chunks;
}

inline std::string Samples16(const std::vector<int16_t>& samples)
{
    std::string out;
    for (int16_t s : samples)
        Put16(out, uint16_t(s));
    return out;
}

inline std::string Plain16(uint16_t channels, uint32_t rate, const std::vector<int16_t>& samples)
{
    return Riff(Chunk("fmt ", Fmt(channels, rate, 16)) + Chunk("data", Samples16(samples)));
}

} // namespace wave

// A folder of its own for each test program run, with the logs inside it; removed
// when the program ends.
inline std::filesystem::path SoundTestFolder()
{
    struct Folder {
        std::filesystem::path path;
        Folder() : path(std::filesystem::path(testing::TempDir()) / ("kdx-sound-" + std::to_string(::getpid())))
        {
            std::filesystem::create_directories(path / "Logs");
        }
        ~Folder()
        {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    };
    static const Folder root;
    return root.path;
}

inline std::string WriteFixture(const std::string& name, const std::string& bytes)
{
    const std::filesystem::path path = SoundTestFolder() / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
}

// Records every notification posted to it, from any thread; the events reach it
// when the test asks for the count.
class RecordingReceiver : public QObject
{
  public:
    struct Posted {
        unsigned message;
        uintptr_t first;
        intptr_t second;
    };
    bool event(QEvent* e) override
    {
        if (e->type() != SoundNotifyEvent::Type())
            return QObject::event(e);
        const auto* notify = static_cast<SoundNotifyEvent*>(e);
        posted_.push_back({notify->message, notify->first, notify->second});
        return true;
    }
    std::vector<Posted> Posts()
    {
        QCoreApplication::sendPostedEvents(this, SoundNotifyEvent::Type());
        return posted_;
    }
    size_t Count() { return Posts().size(); }
    void Clear()
    {
        Posts();
        posted_.clear();
    }

    std::unique_ptr<SoundNotify> Notify(unsigned message, uintptr_t first = 1)
    {
        return std::make_unique<SoundNotify>(SoundNotify{this, message, first, 0});
    }

  private:
    std::vector<Posted> posted_;
};
