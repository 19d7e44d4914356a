#pragma once

// Keeps a flood of like events small: log lines, accepted connections. Each key
// (a peer, an address) may have a few at once, then one each period, and the one
// let through learns how many of the key's were left out since its last one, so
// that a log line can tell the count. Above every key, all keys together have at
// most a few each period, so that many keys at once (one for each of thousands
// of connections) cannot flood either. One owner, one thread.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>

class Throttle
{
  public:
    using Clock = std::chrono::steady_clock;

    // What one key may have: `burst` at once, then one each `every`. All keys
    // together: `overall_burst` at once, then `overall` each `every`.
    explicit Throttle(uint32_t burst = 5, Clock::duration every = std::chrono::seconds(1),
                      uint32_t overall_burst = 20, uint32_t overall = 10);

    // Whether one more for `key` goes now. When it does, `left_out` is how many
    // of the key's were left out since its last one (and of keys forgotten
    // meanwhile, see `Forget`).
    bool Allow(const std::string& key, uint64_t& left_out, Clock::time_point now = Clock::now());

    // The text to end a log line with: empty when none was left out.
    static std::string LeftOutNote(uint64_t left_out);

  private:
    struct Key {
        double tokens = 0;
        Clock::time_point seen{};
        uint64_t left_out = 0;
    };
    // Keys quiet for a while are forgotten, so that the table stays small
    // whatever the number of keys seen.
    void Forget(Clock::time_point now);

    // Adds what was earned since `since` at `rate` a period, up to `most`.
    void Earn(double& tokens, Clock::time_point since, Clock::time_point now, double rate, double most) const;

    double burst_;
    Clock::duration every_;
    double overall_burst_;
    double overall_;
    std::unordered_map<std::string, Key> keys_;
    double overall_tokens_;
    Clock::time_point overall_seen_{};
    uint64_t forgotten_ = 0; // lines left out by keys no longer kept, not yet told
};
