// A platform's answer kept for a short while, by the backends and by the
// program's handlers (timed by Runtime::NowMs): asked again once it is
// older than its limit, or at once after Drop (the platform told that it
// changed). Under Wine each question is a round trip to its server; the
// limit follows what changes without a notice.
#pragma once

#include <cstdint>
#include <optional>

namespace tk {

// How long a kept answer holds: a change the platform tells no one of
// shows within it, a tenth of a second.
constexpr double kKeptMs = 100;

template <class T>
class Kept {
public:
    explicit Kept(double limitMs = kKeptMs) : limit_(limitMs) {}

    // The kept answer, or `ask()` when there is none, it is `limit` old,
    // or the clock went back.
    template <class Ask>
    const T& Get(double nowMs, Ask ask) {
        if (!value_ || nowMs - since_ >= limit_ || nowMs < since_) {
            value_ = ask();
            since_ = nowMs;
        }
        return *value_;
    }
    // The same for an answer about a window: asked again too once its
    // count of changes (Form::Changes) is not the one it was taken at.
    template <class Ask>
    const T& Get(double nowMs, uint64_t changes, Ask ask) {
        if (changes != changes_) value_.reset();
        changes_ = changes;
        return Get(nowMs, ask);
    }
    void Drop() { value_.reset(); }

private:
    double limit_;
    double since_ = 0;
    uint64_t changes_ = 0;
    std::optional<T> value_;
};

}  // namespace tk
