// Whether anyone can use the session, from the platform's notices: not
// while it is locked or disconnected, nor while its display is off. The
// backends stop their timers meanwhile, so that nothing wakes the
// processor for a screen nobody sees.
#pragma once

#include <cstdint>
#include <functional>

namespace tk {

enum class SessionNotice { Locked, Unlocked, Disconnected, Connected, DisplayOff, DisplayOn };

class Presence {
public:
    // True when the notice changed whether anyone can use the session.
    bool Apply(SessionNotice notice) {
        bool away = Away();
        switch (notice) {
            case SessionNotice::Locked: locked_ = true; break;
            case SessionNotice::Unlocked: locked_ = false; break;
            case SessionNotice::Disconnected: disconnected_ = true; break;
            case SessionNotice::Connected: disconnected_ = false; break;
            case SessionNotice::DisplayOff: displayOff_ = true; break;
            case SessionNotice::DisplayOn: displayOff_ = false; break;
        }
        return Away() != away;
    }
    bool Away() const { return locked_ || disconnected_ || displayOff_; }

private:
    bool locked_ = false;
    bool disconnected_ = false;
    bool displayOff_ = false;
};

// Asking for the session's notices (WTSRegisterSessionNotification). At
// logon the session service may not be up yet and the platform refuses
// with RPC_S_INVALID_BINDING: asked again from later ticks, once a second
// for about a minute, without a word to the user. Any other refusal is
// final: the timers simply run on.
class SessionListening {
public:
    static constexpr uint32_t kServiceNotUp = 1702;  // RPC_S_INVALID_BINDING
    static constexpr double kRetryEveryMs = 1000;
    static constexpr double kRetryForMs = 60000;
    // `ask` asks the platform and gives its error, 0 when it took.
    using Ask = std::function<uint32_t()>;

    void Start(double nowMs, const Ask& ask) {
        startedMs_ = nowMs;
        Try(nowMs, ask);
    }
    // A timer's tick.
    void Tick(double nowMs, const Ask& ask) {
        if (!waiting_ || nowMs - lastMs_ < kRetryEveryMs) return;
        if (nowMs - startedMs_ > kRetryForMs || nowMs < startedMs_) {
            waiting_ = false;
            return;
        }
        Try(nowMs, ask);
    }
    bool Listening() const { return listening_; }
    bool Waiting() const { return waiting_; }

private:
    void Try(double nowMs, const Ask& ask) {
        lastMs_ = nowMs;
        uint32_t error = ask();
        listening_ = error == 0;
        waiting_ = error == kServiceNotUp;
    }

    double startedMs_ = 0;
    double lastMs_ = 0;
    bool listening_ = false;
    bool waiting_ = false;
};

}  // namespace tk
