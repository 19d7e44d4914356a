#pragma once

// The sealed section of a map file, read on two threads: its check, the text it
// may hold, and the enciphered data deciphered and checked while the reader reads
// the grids from it.

#include "foundation/BufferEncryption.h"
#include "model/MapFile.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <streambuf>
#include <string>
#include <string_view>
#include <thread>

// The check of a sealed section: FNV-1a over its plain text. A text taken in
// pieces gives each piece the check of the pieces before it as `hash`.
inline constexpr uint32_t kSealCheckStart = 2166136261u;

uint32_t SealCheck(std::string_view text, uint32_t hash = kSealCheckStart);

// Printable characters and line feeds only, as the writer seals them.
bool IsSealableText(std::string_view text);

// How a step of reading the enciphered lines ended.
enum class Decoding
{
    More,
    Done,
    Refused
};

// The enciphered data of a sealed section and its reading, as steps that a worker
// thread and the reader share: make the map, decode the enciphered lines a batch
// at a time into Data, derive the key, decipher the decoded bytes in place a
// piece at a time, and take the check of each deciphered piece. The reader derives
// the key first, which nothing else waits for, then makes the map, while the
// worker decodes; then the reader reads the grids from the deciphered pieces as
// they come (Plain), and Finish tells whether the section held. Whenever one of
// them would wait, it takes the next ready step no one has taken, so the reader
// never waits for a worker that has not started (or cannot start at all). The map
// is the reader's own step: a map made on the worker reads markedly slower after.
class SealedData
{
public:
    enum class Outcome
    {
        Ok,
        NotDeciphered, // the key, the cipher or the padding failed
        WrongLength,   // deciphered to another length than the section declares
        CheckFailed    // the plain text fails its check or holds what no grid block holds
    };

    SealedData(const MapFileOptions& options, ByteBuffer salt, ByteBuffer iv, std::size_t dataLength,
               std::size_t plainLength, uint32_t check)
        : _password(options.seal_password.Text()), _iterations(options.seal_iterations),
          _salt(std::move(salt)), _iv(std::move(iv)), _data(new uint8_t[dataLength]),
          _data_length(dataLength), _plain_length(plainLength), _check(check), _plain(*this)
    {
    }

    SealedData(const SealedData&) = delete;
    SealedData& operator=(const SealedData&) = delete;

    ~SealedData();

    // Where the enciphered bytes go, and how many there are.
    uint8_t* Data() { return _data.get(); }
    std::size_t DataLength() const { return _data_length; }

    // Reads the map's front: `make` makes the map; each call of `decode` reads a
    // batch of the enciphered lines into Data and tells whether more follow. The
    // worker decodes while the reader derives the key and makes the map; true once
    // all of them are done and the lines held, false once a batch was refused (the
    // refusal's reason then stands where `decode` put it).
    bool ReadFront(std::function<void()> make, std::function<Decoding(std::size_t& decoded)> decode);

    // The plain text as it is deciphered, for reading once the front is read; it
    // ends early where the deciphering fails.
    std::streambuf& Plain() { return _plain; }

    // Waits until every byte is deciphered and checked, taking steps meanwhile.
    Outcome Finish();

private:
    // The plain text's stream buffer: its end moves on as pieces are deciphered.
    class PlainBuffer : public std::streambuf
    {
    public:
        explicit PlainBuffer(SealedData& sealed) : _sealed(sealed)
        {
            char* begin = reinterpret_cast<char*>(sealed._data.get());
            setg(begin, begin, begin);
        }

    protected:
        int_type underflow() override;

    private:
        SealedData& _sealed;
    };

    enum class KeyState
    {
        ToDerive,
        Deriving,
        Ready
    };

    // Deciphered or checked at a time: small enough that the reader starts early,
    // large enough that the hand-over costs nothing.
    static constexpr std::size_t kPiece = 64 * 1024;

    static std::size_t WholeBlocks(std::size_t bytes) { return bytes - bytes % CryptBuffer::BlockLength; }

    bool FrontDone() const { return _made && _decoding != Decoding::More && !_decoding_now; }

    // Waits until more than `at` bytes of the plain text can be read or none will
    // come any more; returns how many can be read.
    std::size_t WaitReadable(std::size_t at);

    void Work();

    // Takes the first ready step that no one is taking: the map (the reader's,
    // without `checks`), the next batch of lines, the key, the next piece to
    // decipher and (with `checks`) the next piece to check. Runs it with the lock
    // released; false when no step was ready.
    bool TakeStep(std::unique_lock<std::mutex>& lock, bool checks);

    // Derives the key and sets up the cipher; called with the lock held and the
    // key still to derive.
    void RunKey(std::unique_lock<std::mutex>& lock);

    // With the lock held.
    void Conclude(Outcome outcome);

    void ConcludeWhenChecked();

    const std::string _password;
    const int _iterations;
    const ByteBuffer _salt;
    const ByteBuffer _iv;
    const std::unique_ptr<uint8_t[]> _data; // enciphered, then deciphered in place
    const std::size_t _data_length;
    const std::size_t _plain_length;
    const uint32_t _check;
    PlainBuffer _plain;
    CryptInPlaceDecipher _decipher; // used by one step at a time
    std::function<void()> _make;
    std::function<Decoding(std::size_t&)> _decode;

    std::mutex _mutex;
    std::condition_variable _changed;
    bool _making = false;
    bool _made = false;
    bool _decoding_now = false;
    Decoding _decoding = Decoding::More;
    KeyState _key = KeyState::ToDerive;
    std::size_t _decoded = 0;    // bytes of Data that hold their enciphered values
    std::size_t _deciphered = 0; // bytes of Data deciphered
    std::size_t _readable = 0;   // bytes of the plain text deciphered
    std::size_t _checked = 0;    // bytes of the plain text checked
    bool _deciphering = false;
    bool _checking = false;
    uint32_t _hash = kSealCheckStart;
    bool _sealable = true;
    bool _finished = false;
    Outcome _outcome = Outcome::NotDeciphered;
    bool _abandoned = false;
    std::thread _worker; // last: it starts once everything above is made
};
