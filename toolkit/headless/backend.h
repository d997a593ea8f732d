// A backend with no windows, for fast tests on any machine.
//
// Implements: form, control and timer peers (handles are made-up numbers),
// a virtual clock that fires timers, a scripted list of monitors with
// their work areas that tests may change during a run (kept as the Win32
// backend keeps them: until the platform tells of a change, and for
// kKeptMs at most), the session's notices (no timer ticks while nobody
// can use it) and the request for them (refused at will, as at logon),
// scripted answers for message boxes and popup menus (a script may run
// other events while "the box is open", as the real modal loops do),
// ending the program (recorded; Runtime then unwinds with ProgramEnded),
// the activation as Windows keeps it (other programs' windows below the
// forms, tool windows among them, a foreground moved before the program is
// told), and the user's clicks, access keys and close commands. An
// exception a handler lets out goes on to the test.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "toolkit/backend.h"
#include "toolkit/kept.h"
#include "toolkit/presence.h"
#include "toolkit/toolkit.h"

namespace tk {

struct MessageBoxCall {
    std::string prompt;
    int buttons = 0;
    std::string title;
};

struct PopupCall {
    std::string form;
    std::string menu;
    std::vector<std::string> captions;
};

class HeadlessBackend : public Backend {
public:
    HeadlessBackend();
    ~HeadlessBackend() override;

    // --- Backend
    void Attach(Runtime* runtime) override { runtime_ = runtime; }
    std::unique_ptr<FormPeer> CreateForm(Form& form) override;
    std::unique_ptr<TimerPeer> CreateTimer(Timer& timer) override;
    // Apart from every window handle, one per id and size.
    sys::Handle Icon(int iconId, IconSize size) override {
        return kIcons + static_cast<sys::Handle>(iconId) * 2 + (size == IconSize::Small ? 1 : 0);
    }
    static constexpr sys::Handle kIcons = 0x40000000;
    ScreenMetrics Screen() override;
    sys::PixelEdges WorkArea(const Monitor& monitor) override;
    FrameSize Frame(const Form& form) override;
    PixelSize MeasureText(const std::optional<Font>& font, const std::string& text) override;
    double NowMs() const override { return static_cast<double>(now_); }
    int ShowMessageBox(const std::string& prompt, int buttons, const std::string& title) override;
    int PopupMenu(Form& form, const Menu& menu) override;
    void SetTaskVisible(bool visible) override { taskVisible_ = visible; }
    Broadcast TaskbarCreatedBroadcast() const override { return {kApplicationWindow, kTaskbarCreated}; }
    void ListenForPresence() override;
    static constexpr sys::Handle kApplicationWindow = 0x10000;
    static constexpr uint32_t kTaskbarCreated = 0xC0F1;
    void EndProgram() override { ended_ = true; }
    void HandlerFailed() override { throw; }

    // --- what tests set
    // One monitor of that size, its work area all of it.
    void SetScreen(int32_t widthPixels, int32_t heightPixels, int dpi);
    struct ScriptedMonitor {
        sys::PixelEdges bounds;
        sys::PixelEdges work;
    };
    // The monitors from now on, the factors kept. Like Windows, the
    // platform then tells the program that the work area may have changed
    // (WM_SETTINGCHANGE, WM_DISPLAYCHANGE); `tell` false leaves that out.
    void SetMonitors(std::vector<ScriptedMonitor> monitors, bool tell = true);
    // The platform tells that the session was locked, unlocked, ... (on
    // Windows WM_WTSSESSION_CHANGE and WM_POWERBROADCAST). While nobody
    // can use it no timer ticks, each keeping its Enabled; once back,
    // each enabled timer ticks at once, in the tick order.
    void Notice(SessionNotice notice);
    // The platform's answer to each request for the session's notices
    // (an error, 0 when it took; default: it takes). Asked once start-up
    // calls for it, and again from later ticks as SessionListening says.
    std::function<uint32_t()> onListenForSession;
    // Whether the session's notices were asked for, and whether the
    // platform took the request.
    bool AskedForSessionNotices() const { return askedForSession_; }
    bool HearsSessionNotices() const { return session_.Listening(); }
    // Work areas asked of the platform so far.
    uint64_t WorkAreaReads() const { return workAreaReads_; }
    // Answers each message box; may run events meanwhile. Default: OK.
    std::function<int(const MessageBoxCall&)> onMessageBox;
    // Picks a popup item (index, or -1 for none); may run events meanwhile.
    std::function<int(const PopupCall&)> onPopup;

    // The clock's finest step: shorter intervals are stretched to it, as
    // on a platform whose timers have a coarse minimum (1: every interval
    // is honoured).
    void SetTimerResolution(uint32_t ms) { resolution_ = ms < 1 ? 1 : ms; }
    // Timers due in the same millisecond tick in this order of names;
    // timers not named follow, in creation order.
    void SetTickOrder(std::vector<std::string> names) { tickOrder_ = std::move(names); }
    // Whether the windows report another window standing over them.
    void SetCovered(bool covered) { covered_ = covered; }

    // The activation, kept as Windows keeps it: a window stays active,
    // shown or parked beyond the screen's edge, until another one is
    // activated. Other programs' shown windows, top first, stand below
    // the program's.
    std::vector<sys::Handle> windowsBelow;
    // Those of them that are tool windows (the taskbar, a floating palette).
    std::set<sys::Handle> toolWindows;
    // Another program's window is activated (0: the desktop).
    void ActivateOutside(sys::Handle window);
    // The foreground moves to another program's window, and the program is
    // told only at its next message: its forms still read as active.
    void ForegroundMovesUntold(sys::Handle window) { foreground_ = window; }
    // The form is activated (a click on it), taking it from the window
    // active before.
    void Activate(Form& form);
    // The active window's handle: a form's, another program's, or 0.
    sys::Handle Foreground() const { return foreground_; }

    // --- what tests do: each runs as an event, through Runtime::Dispatch
    // Advances the virtual clock, firing due timers one millisecond at a
    // time, in the tick order within a millisecond.
    void Advance(uint32_t ms);
    void Run(const std::function<void()>& handler);
    // A click as the user makes it: only on a shown, enabled control of a
    // shown window. False when it could not be clicked.
    bool UserClick(Control& control);
    bool UserAltKey(Form& form, char key);
    void UserClose(Form& form);

    // --- what tests read
    uint64_t Now() const { return now_; }
    bool Ended() const { return ended_; }
    bool TaskVisible() const { return taskVisible_; }
    const std::vector<MessageBoxCall>& MessageBoxes() const { return messageBoxes_; }
    const std::vector<PopupCall>& Popups() const { return popups_; }
    // Timer ticks delivered so far, by timer name ("Timer1", ...).
    uint64_t Ticks(const std::string& timerName) const;
    // Times a peer mirrored a change, to check that idle work stays idle.
    uint64_t PeerSyncs() const { return peerSyncs_; }

    struct TimerState;

private:
    void FireDue();
    ScreenMetrics ListScreen() const;
    uint32_t Period(const Timer& timer) const;
    size_t Rank(const Timer& timer) const;

    Runtime* runtime_ = nullptr;
    std::vector<ScriptedMonitor> monitors_;
    Kept<ScreenMetrics> screen_;
    Presence presence_;
    SessionListening session_;
    bool askedForSession_ = false;
    float twipsPerPixel_ = 15;
    uint64_t workAreaReads_ = 0;
    bool ended_ = false;
    bool taskVisible_ = true;
    uint64_t now_ = 0;
    uint32_t resolution_ = 1;
    bool covered_ = false;
    sys::Handle foreground_ = 0;
    std::vector<Form*> forms_;
    std::vector<std::string> tickOrder_;
    uint64_t peerSyncs_ = 0;
    sys::Handle nextHandle_ = 0x10010;
    std::vector<TimerState*> timers_;
    std::vector<std::pair<std::string, uint64_t>> ticks_;
    std::vector<MessageBoxCall> messageBoxes_;
    std::vector<PopupCall> popups_;

    friend class HeadlessFormPeer;
    friend class HeadlessControlPeer;
    friend class HeadlessTimerPeer;
};

}  // namespace tk
