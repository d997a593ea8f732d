// Whether anyone can use the session, from the platform's notices: not
// while it is locked or disconnected, nor while its display is off. The
// backends stop their timers meanwhile, so that nothing wakes the
// processor for a screen nobody sees.
#pragma once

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

}  // namespace tk
