/*
 * Token buckets: each key and the whole table earn tokens as time passes, and Allow either spends
 * one from both or counts a refusal on the key. That count stays with the key until its next
 * allowed line. When the table fills, Forget drops quiet keys or clears them all, carrying their
 * counts in forgotten_ to the next allowed line of any key.
 */
#include "foundation/Throttle.h"

#include <algorithm>

namespace
{
// The most keys kept; beyond it the quiet ones go first, then all.
constexpr size_t kMaxKeys = 4096;
} // namespace

Throttle::Throttle(uint32_t burst, Clock::duration every, uint32_t overall_burst, uint32_t overall)
    : burst_(burst), every_(every), overall_burst_(overall_burst), overall_(overall),
      overall_tokens_(overall_burst)
{
}

void Throttle::Earn(double& tokens, Clock::time_point since, Clock::time_point now, double rate,
                    double most) const
{
    // Elapsed periods times the rate, and nothing when the clock went back: 2.5 s at every 1 s and
    // rate 1 earns 2.5 tokens, capped at `most`.
    const double earned = std::chrono::duration<double>(now - since) / every_ * rate;
    tokens = std::min(most, tokens + std::max(0.0, earned));
}

bool Throttle::Allow(const std::string& key, uint64_t& left_out, Clock::time_point now)
{
    if (keys_.size() >= kMaxKeys)
        Forget(now);
    auto [it, fresh] = keys_.try_emplace(key);
    Key& entry = it->second;
    if (fresh)
        entry.tokens = burst_;
    else
        Earn(entry.tokens, entry.seen, now, 1, burst_);
    entry.seen = now;
    Earn(overall_tokens_, overall_seen_, now, overall_, overall_burst_);
    overall_seen_ = now;
    // A refusal spends nothing from either bucket and leaves `left_out` unwritten.
    if (entry.tokens < 1 || overall_tokens_ < 1) {
        ++entry.left_out;
        return false;
    }
    entry.tokens -= 1;
    overall_tokens_ -= 1;
    left_out = entry.left_out + forgotten_;
    entry.left_out = 0;
    forgotten_ = 0;
    return true;
}

std::string Throttle::LeftOutNote(uint64_t left_out)
{
    if (left_out == 0)
        return std::string();
    return " (" + std::to_string(left_out) + " like lines left out)";
}

void Throttle::Forget(Clock::time_point now)
{
    // A key whose burst is whole again and that has nothing left untold is as good
    // as new: forgetting it changes nothing.
    const auto whole = every_ * static_cast<int64_t>(burst_ + 1);
    for (auto it = keys_.begin(); it != keys_.end();)
        if (it->second.left_out == 0 && now - it->second.seen >= whole)
            it = keys_.erase(it);
        else
            ++it;
    if (keys_.size() >= kMaxKeys) {
        for (const auto& [key, entry] : keys_)
            forgotten_ += entry.left_out;
        keys_.clear();
    }
}
