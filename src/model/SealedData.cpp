/*
 * Runs the steps of reading a sealed section: making the map, decoding batches, deriving the key,
 * deciphering pieces and checking them. The worker thread and the reader share these steps under
 * one mutex. A caller that would wait calls TakeStep instead. TakeStep claims the first ready step
 * with a flag, runs it unlocked, publishes the result under the lock and wakes every waiter. The
 * decoded, deciphered, readable and checked counts only grow. Conclude keeps the first outcome
 * only, and PlainBuffer's readable end follows _readable.
 */
#include "model/SealedData.h"

#include <algorithm>
#include <span>
#include <system_error>

uint32_t SealCheck(std::string_view text, uint32_t hash)
{
    // Taking each byte as unsigned char keeps high bytes from sign-extending into the hash.
    for (unsigned char byte : text) {
        hash ^= byte;
        hash *= 16777619u;
    }
    return hash;
}

bool IsSealableText(std::string_view text)
{
    // Every byte is scanned with no early exit; one bad byte sets bad for good.
    unsigned bad = 0;
    for (unsigned char c : text)
        bad |= static_cast<unsigned>(c != '\n' && (c < 32 || c > 126));
    return bad == 0;
}

SealedData::PlainBuffer::int_type SealedData::PlainBuffer::underflow()
{
    const std::size_t at = static_cast<std::size_t>(gptr() - eback());
    const std::size_t readable = _sealed.WaitReadable(at);
    // Nothing more will come, either because the plain text is all read or because reading ended
    // early on a failure.
    if (readable <= at)
        return traits_type::eof();
    // Only the end of the get area moves; the read position stays.
    setg(eback(), gptr(), eback() + readable);
    return traits_type::to_int_type(*gptr());
}

SealedData::~SealedData()
{
    // _abandoned is set under the lock so Work sees it on waking. The join comes before the
    // members it uses are destroyed.
    if (_worker.joinable()) {
        {
            std::lock_guard lock(_mutex);
            _abandoned = true;
        }
        _changed.notify_all();
        _worker.join();
    }
}

bool SealedData::ReadFront(std::function<void()> make, std::function<Decoding(std::size_t& decoded)> decode)
{
    _make = std::move(make);
    _decode = std::move(decode);
    try {
        // Started only after _make and _decode are set, so the worker sees both.
        _worker = std::thread([this] { Work(); });
    } catch (const std::system_error&) {
        // No thread to be had: the reader takes every step itself.
    }
    std::unique_lock lock(_mutex);
    // Skipped when the worker has already claimed the key.
    if (_key == KeyState::ToDerive)
        RunKey(lock);
    while (!FrontDone()) {
        if (!TakeStep(lock, false))
            _changed.wait(lock);
    }
    // Cleared so that no later TakeStep runs a make or decode step after the front is read.
    _make = nullptr;
    _decode = nullptr;
    return _decoding == Decoding::Done;
}

SealedData::Outcome SealedData::Finish()
{
    std::unique_lock lock(_mutex);
    // Finish takes check steps too, so it completes even when no worker thread exists.
    while (!_finished) {
        if (!TakeStep(lock, true))
            _changed.wait(lock);
    }
    return _outcome;
}

std::size_t SealedData::WaitReadable(std::size_t at)
{
    // Past the plain text nothing will come; returning `at` makes underflow report the end.
    if (at >= _plain_length)
        return at;
    std::unique_lock lock(_mutex);
    while (_readable <= at && !_finished) {
        if (!TakeStep(lock, false))
            _changed.wait(lock);
    }
    return _readable;
}

void SealedData::Work()
{
    std::unique_lock lock(_mutex);
    while (!_abandoned && !_finished) {
        if (!TakeStep(lock, true))
            _changed.wait(lock);
    }
}

bool SealedData::TakeStep(std::unique_lock<std::mutex>& lock, bool checks)
{
    // Only callers without checks, which are the reader's, make the map.
    if (!checks && _make && !_making && !_made) {
        _making = true;
        lock.unlock();
        _make();
        lock.lock();
        _made = true;
        _changed.notify_all();
        return true;
    }
    if (_decode && !_decoding_now && _decoding == Decoding::More) {
        _decoding_now = true;
        lock.unlock();
        std::size_t decoded = 0;
        const Decoding decoding = _decode(decoded);
        lock.lock();
        _decoding_now = false;
        _decoding = decoding;
        // Clamped so that deciphering never runs past the buffer.
        _decoded = std::min(decoded, _data_length);
        _changed.notify_all();
        return true;
    }
    // Once concluded, no key, decipher or check step is taken, though decoding may still run for
    // the front.
    if (_finished)
        return false;
    if (_key == KeyState::ToDerive) {
        RunKey(lock);
        return true;
    }
    // Decoded bytes are rounded down to whole cipher blocks and deciphered at most kPiece at a
    // time.
    if (_key == KeyState::Ready && !_deciphering && WholeBlocks(_decoded) > _deciphered) {
        const std::size_t from = _deciphered, to = std::min(WholeBlocks(_decoded), from + kPiece);
        _deciphering = true;
        lock.unlock();
        CryptStatus status = _decipher.Next(std::span<uint8_t>(_data.get() + from, to - from));
        std::size_t plain = 0;
        // The padding and plain length are tested only when the last piece is done.
        if (status == CryptStatus::Ok && to == _data_length)
            status = CryptBuffer::PlainLength(std::span<const uint8_t>(_data.get(), _data_length), plain);
        lock.lock();
        _deciphering = false;
        _deciphered = to;
        // Capped at the plain length so the padding never becomes readable.
        _readable = std::min(to, _plain_length);
        if (status != CryptStatus::Ok)
            Conclude(Outcome::NotDeciphered);
        else if (to == _data_length && plain != _plain_length)
            Conclude(Outcome::WrongLength);
        else
            ConcludeWhenChecked();
        _changed.notify_all();
        return true;
    }
    // Only readable bytes are checked, in order, with each piece's hash chained from the one
    // before.
    if (checks && !_checking && _checked < _readable) {
        const std::size_t from = _checked, to = std::min(_readable, from + kPiece);
        _checking = true;
        lock.unlock();
        const std::string_view piece(reinterpret_cast<const char*>(_data.get()) + from, to - from);
        const uint32_t hash = SealCheck(piece, _hash);
        const bool sealable = IsSealableText(piece);
        lock.lock();
        _checking = false;
        _hash = hash;
        _sealable = _sealable && sealable;
        _checked = to;
        ConcludeWhenChecked();
        _changed.notify_all();
        return true;
    }
    return false;
}

void SealedData::RunKey(std::unique_lock<std::mutex>& lock)
{
    // Claiming the step first keeps any other thread from deriving the key as well.
    _key = KeyState::Deriving;
    lock.unlock();
    CryptStatus status;
    {
        // The key sits in its own block, so it is destroyed before the lock is taken again.
        CryptKey key;
        status = CryptBuffer::DeriveKey(_password, _salt, _iterations, key.Span());
        if (status == CryptStatus::Ok)
            status = _decipher.Begin(key.Span(), _iv);
    }
    lock.lock();
    // Marked Ready even on failure, so no one derives it again; the failure concludes the section
    // instead.
    _key = KeyState::Ready;
    if (status != CryptStatus::Ok)
        Conclude(Outcome::NotDeciphered);
    _changed.notify_all();
}

void SealedData::Conclude(Outcome outcome)
{
    if (_finished)
        return;
    _outcome = outcome;
    _finished = true;
}

void SealedData::ConcludeWhenChecked()
{
    // Ok needs every byte deciphered, all plain bytes checked, a matching hash and only sealable
    // text; anything short of the match and sealable text gives CheckFailed.
    if (_deciphered == _data_length && _checked == _plain_length)
        Conclude(_hash == _check && _sealable ? Outcome::Ok : Outcome::CheckFailed);
}
