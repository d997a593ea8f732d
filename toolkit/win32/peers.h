// The parts of Win32Backend, shared among its files and by nothing else
// but the tests' backend (tests/wine/test_backend.h):
// the state behind the backend, the peers of forms, controls and timers,
// and the window procedures.
//   backend.cpp   the backend itself: classes, screen, message boxes,
//                 popup menus, the task list
//   forms.cpp     Win32FormPeer: top-level windows, focus, covering
//   controls.cpp  Win32ControlPeer and one peer per control kind
//   loop.cpp      the message loop, keyboard, timers
//   paint.cpp     fonts, colours, brushes, text measures, pixels
#pragma once

#include <windows.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "toolkit/backend.h"
#include "toolkit/kept.h"
#include "toolkit/presence.h"
#include "toolkit/toolkit.h"
#include "system/clock.h"
#include "win32/handles.h"

namespace tk {

class Win32FormPeer;
class Win32ControlPeer;
class Win32TimerPeer;

extern const char kFormClass[];
extern const char kAppClass[];
extern const char kLabelClass[];
extern const char kPictureClass[];
// Window properties that lead from a window to its peer.
extern const char kFormProp[];
extern const char kControlProp[];

std::string WindowText(HWND hwnd);
DWORD FormStyle(const Form& form);
DWORD FormExStyle(const Form& form, bool taskVisible);

LRESULT CALLBACK AppProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK FormProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK CustomControlProc(HWND, UINT, WPARAM, LPARAM);

// Milliseconds on a steady clock finer than the tick count.
double NowMs();

// A place in whole pixels as CreateWindowEx and SetWindowPos take it: the
// top-left corner and the size.
struct PixelPlace {
    int32_t left = 0;
    int32_t top = 0;
    int32_t width = 0;
    int32_t height = 0;
};

struct Win32State {
    HINSTANCE instance = nullptr;
    HWND app = nullptr;
    int dpiX = 96;
    int dpiY = 96;
    float tppX = 15;
    float tppY = 15;
    bool taskVisible = true;
    // The runtime of the forms, for events that belong to no window.
    Runtime* runtime = nullptr;
    // The system timer's resolution.
    sys::Clock* clock = nullptr;
    // Broadcast by the shell when the taskbar is created again.
    UINT taskbarCreated = 0;
    std::vector<Win32FormPeer*> forms;
    std::unordered_map<UINT_PTR, Win32TimerPeer*> timers;
    UINT_PTR nextTimerId = 1;
    // Timers shorter than the platform's minimum, which the message loop
    // fires itself on time; a finer timer resolution is held only while
    // there is one.
    std::vector<Win32TimerPeer*> fine;
    bool finePeriodHeld = false;
    // The monitors as last listed, until a notice that they may have
    // changed or for kKeptMs (Win32Backend::Screen); listings made so far.
    Kept<ScreenMetrics> screen;
    uint64_t screenListings = 0;
    // While nobody can use the session, no timer runs (Notice).
    Presence presence;
    HANDLE powerNotice = nullptr;  // RegisterPowerSettingNotification's
    bool presenceAsked = false;    // ListenForPresence ran
    // WTSRegisterSessionNotification, asked again while the service is not up.
    SessionListening session;
    // Asks for the session's notices: the platform's error, 0 when it took.
    uint32_t AskForSessionNotices();
    // SetCoalescableTimer (Windows 8 on), looked up at run time; null
    // where the platform has only SetTimer.
    using SetCoalescableTimerFn = UINT_PTR(WINAPI*)(HWND, UINT_PTR, UINT, TIMERPROC, ULONG);
    SetCoalescableTimerFn setCoalescableTimer = nullptr;
    bool commonControlsAsked = false;  // ReadyCommonControls ran
    std::map<std::string, win::ScopedGdiObj<HFONT>> fonts;  // empty: the stock font stands in
    std::map<uint32_t, win::ScopedGdiObj<HBRUSH>> brushes;
    // By resource id and size, loaded on first need (IconFor).
    std::map<std::pair<int, IconSize>, win::ScopedIcon> icons;

    // Loads the common controls and asks for their classes, once, before
    // the first window of theirs.
    void ReadyCommonControls();
    HFONT FontFor(const std::optional<Font>& font);
    COLORREF Resolve(Color c) const;
    HBRUSH BrushFor(Color c);
    HICON IconFor(int iconId, IconSize size);
    Win32FormPeer* FormOf(HWND anyWindow) const;
    bool PreTranslate(const MSG& msg);
    void Process(MSG& msg);
    void AddFine(Win32TimerPeer* peer);
    void RemoveFine(Win32TimerPeer* peer);
    // Milliseconds to the next due short timer; INFINITE when none.
    DWORD FineWait() const;
    void FireDueFine();
    // Waits for a message, but no longer than `maxMs` nor past the next
    // short timer, then fires the short timers that are due.
    void Wait(DWORD maxMs);
    // A session or display notice: when it changes whether anyone can use
    // the session, every timer's platform timer stops or starts again,
    // each enabled one then ticking once at once.
    void Notice(SessionNotice notice);
    // A place in twips as the platform's pixels.
    PixelPlace InPixels(const Place& place) const;
};

// ---------------------------------------------------------------------------
// Controls

// A control's child window: its bounds, visibility, enabling, font and
// colours, and the link from the window to this peer. Each kind of control
// has its own peer (controls.cpp) that adds what only it has.
class Win32ControlPeer : public ControlPeer {
public:
    Win32ControlPeer(Win32State& st, Control& control) : st_(st), control_(control) {}
    ~Win32ControlPeer() override;

    sys::Handle Handle() const override { return win::Of(hwnd_); }
    Control& Object() const { return control_; }
    HWND Hwnd() const { return hwnd_; }
    void Sync(Prop prop) override;

    // WM_COMMAND notifications, sent to the form's window.
    virtual void OnCommand(UINT) {}
    // An owner-drawn control's WM_DRAWITEM.
    virtual void DrawItem(const DRAWITEMSTRUCT&) {}
    // Enter on the focused control; true when it acted on it.
    virtual bool OnEnter() { return false; }
    HBRUSH CtlColor(HDC dc);
    // Window procedure of the toolkit's own classes (labels, picture boxes).
    virtual LRESULT CustomProc(UINT msg, WPARAM wp, LPARAM lp);

protected:
    struct WindowClass {
        const char* name;
        DWORD style;  // besides WS_CHILD | WS_CLIPSIBLINGS
        DWORD exStyle;
    };
    virtual WindowClass Class() const = 0;
    // Right after the window is made, before its font and content.
    virtual void Created() {}
    virtual void SyncCaption() {}
    virtual void SyncValue() {}
    // Text, items and selection, mirrored only while the control is shown:
    // all of them when it is shown after changes made hidden, or one change.
    virtual void SyncContent() {}
    virtual void SyncChange(Prop) {}
    virtual Color DefaultBack() const { return Color::System(kColorBtnFace); }
    virtual Color DefaultFore() const { return Color::System(kColorBtnText); }
    // Draws over the filled background of an own-class control.
    virtual void PaintContent(HDC, RECT&) {}

    Color BackColor() const { return control_.BackColor().value_or(DefaultBack()); }
    COLORREF ForeColor() const { return st_.Resolve(control_.ForeColor().value_or(DefaultFore())); }

    Win32State& st_;
    HWND hwnd_ = nullptr;
    bool contentStale_ = false;  // text, items or selection not mirrored yet

private:
    friend std::unique_ptr<ControlPeer> CreateControlPeer(Win32State&, Control&, HWND, int);
    // Makes the window; called once the peer is whole, so that its kind
    // takes part.
    void Open(HWND parent, int id);
    void CatchUp();
    // In the parent's client pixels.
    PixelPlace PlaceInParent() const;
    void Paint();

    Control& control_;
};

// Chooses the peer by the control's kind and makes its window.
std::unique_ptr<ControlPeer> CreateControlPeer(Win32State& st, Control& control, HWND parent, int id);

inline Win32ControlPeer* ControlOf(HWND hwnd) {
    return hwnd ? static_cast<Win32ControlPeer*>(GetPropA(hwnd, kControlProp)) : nullptr;
}

// ---------------------------------------------------------------------------
// Forms

class Win32FormPeer : public FormPeer {
public:
    Win32FormPeer(Win32State& st, Form& form);
    ~Win32FormPeer() override;

    Form& Object() const { return form_; }
    HWND Hwnd() const { return hwnd_; }
    sys::Handle Handle() const override { return win::Of(hwnd_); }
    std::unique_ptr<ControlPeer> CreateControl(Control& control) override;
    void Sync(Prop prop) override;
    // Sets WS_EX_APPWINDOW as the task-list switch and the form want it.
    void ApplyTaskStyle();
    bool Covered() const override;
    void YieldActivation() override;
    // Tab and Shift+Tab. False when no control takes the focus.
    bool MoveFocus(int step);
    LRESULT Proc(UINT msg, WPARAM wp, LPARAM lp);

private:
    void Show();
    bool RestoreFocus();
    // The whole window's, in screen pixels.
    PixelPlace OuterPlace() const;
    // The window's icons, given when it first shows: a hidden window shows
    // none, and a tool window never does.
    void GiveIcons();
    bool WalkCovered() const;

    Win32State& st_;
    Form& form_;
    // Covered's answer, forgotten when the form's count of changes moves
    // (it moves, shows, hides, changes place in the Z-order or
    // activation); another window shown over it sends it nothing, so the
    // answer holds for kKeptMs at most.
    mutable Kept<bool> covered_;
    HWND hwnd_ = nullptr;
    bool iconsGiven_ = false;
    HWND lastFocus_ = nullptr;
    // The window that was active before this one took the activation.
    HWND activatedFrom_ = nullptr;
    int nextId_ = 0;
};

// ---------------------------------------------------------------------------
// Timers

class Win32TimerPeer : public TimerPeer {
public:
    Win32TimerPeer(Win32State& st, Timer& timer);
    ~Win32TimerPeer() override;
    void Sync() override;
    // Raised by the platform's WM_TIMER, or by the loop for a short timer.
    void Tick(bool fromLoop);
    // A tick now, whatever is due (the session is back).
    void TickNow();
    bool Armed() const { return armed_; }
    UINT_PTR Id() const { return id_; }
    double Due() const { return due_; }
    Timer& Object() const { return timer_; }

private:
    Win32State& st_;
    Timer& timer_;
    UINT_PTR id_;
    bool armed_ = false;
    uint32_t armedInterval_ = 0;
    double due_ = 0;
};

}  // namespace tk
