// A platform's answer kept for a short while, by the backends and by the
// program's handlers (timed by Runtime::NowMs): asked again once it is
// older than its limit, or at once after Drop (the platform told that it
// changed). Under Wine each question is a round trip to its server; the
// limit follows what changes without a notice.
#pragma once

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
    void Drop() { value_.reset(); }
    bool Known() const { return value_.has_value(); }

private:
    double limit_;
    double since_ = 0;
    std::optional<T> value_;
};

}  // namespace tk
