// What a backend implements for the toolkit: peers that mirror windows,
// controls and timers, and the few services that need the platform.
// Peers read the state they mirror from the object they belong to; the
// object is the truth. A peer raises events by calling the object through
// Runtime::Dispatch.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "toolkit/values.h"

namespace tk {

class Control;
class Form;
class Runtime;
class Timer;
struct Menu;

class ControlPeer {
public:
    virtual ~ControlPeer() = default;
    virtual void Sync(Prop prop) = 0;
    virtual sys::Handle Handle() const = 0;
};

class FormPeer {
public:
    virtual ~FormPeer() = default;
    virtual void Sync(Prop prop) = 0;
    virtual sys::Handle Handle() const = 0;
    virtual std::unique_ptr<ControlPeer> CreateControl(Control& control) = 0;
    // Whether a shown window of anyone's stands above this one and overlaps
    // it, one that raising this one would put below it (not a topmost one).
    // The answer may be kept for kKeptMs, forgotten when this window moves,
    // shows, hides, is raised or changes activation.
    virtual bool Covered() const = 0;
    // Form::YieldActivation; nothing when this window is not the active one.
    virtual void YieldActivation() = 0;
};

class TimerPeer {
public:
    virtual ~TimerPeer() = default;
    // Enabled or Interval changed.
    virtual void Sync() = 0;
};

// The non-client border of a window, in pixels on each side.
struct FrameSize {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

struct PixelSize {
    int32_t width = 0;
    int32_t height = 0;
};

// A window the activation could be handed to, as the platform tells of it.
struct WindowFacts {
    sys::Handle window = 0;
    bool shown = false;      // visible and not minimized
    bool enabled = false;
    bool toolWindow = false;  // a floating palette, the taskbar: not where the user types
};

// FormPeer::YieldActivation's choice, the same on every backend. Nothing
// (absent) unless `own` is the foreground window: a form the platform has
// already deactivated, or not yet told of it, takes the foreground from
// no one. Else the window that was active before (`before`, when there is
// one), where it is still one the user works in; else the first such of
// the windows below `own`, top first, as `nextBelow` gives them (false at
// the end); else 0, the desktop, so that the form never stays the
// foreground window.
std::optional<sys::Handle> ActivationHeir(sys::Handle own, sys::Handle foreground, const WindowFacts* before,
                                          const std::function<bool(WindowFacts&)>& nextBelow);

class Backend {
public:
    virtual ~Backend() = default;

    // The runtime made on this backend, for events that belong to no
    // object; null when it is gone. Runtime's constructor and destructor
    // call it.
    virtual void Attach(Runtime* runtime) = 0;

    virtual std::unique_ptr<FormPeer> CreateForm(Form& form) = 0;
    virtual std::unique_ptr<TimerPeer> CreateTimer(Timer& timer) = 0;
    // The icon of that resource id in that size, loaded on first need and
    // kept for the run; no window needed (a notification icon takes a
    // hidden form's).
    virtual sys::Handle Icon(int iconId, IconSize size) = 0;

    // The monitors as the platform lists them, and the factors. A backend
    // may keep a listing until the platform tells of a change, and for
    // kKeptMs at most (toolkit/kept.h).
    virtual ScreenMetrics Screen() = 0;
    // The work area of a monitor Screen listed: the desk without the
    // taskbar and other desktop toolbars docked on that monitor; its
    // bounds when the platform cannot tell.
    virtual sys::PixelEdges WorkArea(const Monitor& monitor) = 0;
    virtual FrameSize Frame(const Form& form) = 0;
    // Size of a caption drawn in the font (absent: the default font).
    virtual PixelSize MeasureText(const std::optional<Font>& font, const std::string& text) = 0;
    // Milliseconds on the steady clock the backend times its kept answers
    // by (the headless backend's virtual clock); only differences count.
    virtual double NowMs() const = 0;

    // Modal; returns the answer (kIdOk, ...).
    virtual int ShowMessageBox(const std::string& prompt, int buttons, const std::string& title) = 0;
    // Shows the menu at the pointer; the index of the chosen item, or -1.
    virtual int PopupMenu(Form& form, const Menu& menu) = 0;
    virtual void SetTaskVisible(bool visible) = 0;
    // Where the shell's "TaskbarCreated" arrives, and its message number.
    virtual Broadcast TaskbarCreatedBroadcast() const = 0;
    // Asks for the notices that tell whether anyone can use the session
    // (locked, disconnected, the display off), once, when start-up has
    // shown what the user waits for; until then the timers run in any case.
    // A session service not up yet is asked again from later ticks
    // (SessionListening).
    virtual void ListenForPresence() = 0;

    // A handler let an exception out of Runtime::Dispatch (called from
    // inside its catch block). The headless backend rethrows it to the
    // test; the Win32 one stops it there, so that it never unwinds through
    // the platform's frames of a window procedure (DispatchMessageA, a
    // modal loop), and reports it in debug builds.
    virtual void HandlerFailed() = 0;

    // Terminates the process at once. The headless backend cannot, and
    // returns; Runtime::End then throws ProgramEnded.
    virtual void EndProgram() = 0;
};

}  // namespace tk
