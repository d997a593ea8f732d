/*
 * Plays the platform in memory, with a scripted screen, a foreground window and a clock in
 * milliseconds that Advance steps. Peers enter themselves in the backend's form and timer lists
 * when made and leave them when destroyed, so those lists are what activation and FireDue walk.
 * Timer ticks and simulated user actions reach the program through Run, which hands them to the
 * runtime's Dispatch and does nothing while no runtime is set. Message boxes and popup menus are
 * recorded, then answered by a callback or a default.
 */
#include "toolkit/headless/backend.h"

#include <algorithm>

namespace tk {

struct HeadlessBackend::TimerState {
    Timer* timer;
    bool armed = false;
    uint64_t due = 0;
};

class HeadlessControlPeer : public ControlPeer {
public:
    HeadlessControlPeer(HeadlessBackend& backend, sys::Handle handle) : backend_(backend), handle_(handle) {}
    void Sync(Prop) override { ++backend_.peerSyncs_; }
    sys::Handle Handle() const override { return handle_; }

private:
    HeadlessBackend& backend_;
    sys::Handle handle_;
};

class HeadlessFormPeer : public FormPeer {
public:
    HeadlessFormPeer(HeadlessBackend& backend, Form& form, sys::Handle handle)
        : backend_(backend), form_(form), handle_(handle) {
        backend_.forms_.push_back(&form_);
    }
    ~HeadlessFormPeer() override {
        auto& v = backend_.forms_;
        v.erase(std::remove(v.begin(), v.end(), &form_), v.end());
        // The foreground is left at 0 here; no other window inherits it when a form's window is
        // destroyed.
        if (backend_.foreground_ == handle_) backend_.foreground_ = 0;
    }
    void Sync(Prop) override { ++backend_.peerSyncs_; }
    sys::Handle Handle() const override { return handle_; }
    bool Covered() const override { return backend_.covered_; }
    // A window counts as shown and enabled only while it is listed in windowsBelow. With
    // windowsBelow {8, 12}, toolWindows {8} and activatedFrom 20, window 20 is unlisted and 8 is a
    // tool window, so 12 becomes the foreground. No heir at all means this window was not the
    // foreground and nothing changes; an heir of 0 leaves no foreground window.
    void YieldActivation() override {
        const auto& below = backend_.windowsBelow;
        auto facts = [this, &below](sys::Handle w) {
            bool shown = std::find(below.begin(), below.end(), w) != below.end();
            return WindowFacts{w, shown, shown, backend_.toolWindows.count(w) > 0};
        };
        WindowFacts before = facts(activatedFrom);
        size_t next = 0;
        std::optional<sys::Handle> heir =
            ActivationHeir(handle_, backend_.foreground_, activatedFrom ? &before : nullptr, [&](WindowFacts& w) {
                if (next >= below.size()) return false;
                w = facts(below[next++]);
                return true;
            });
        if (heir) backend_.ActivateOutside(*heir);
    }
    // The foreground window at the moment Activate raised this one; 0 when there was none.
    sys::Handle activatedFrom = 0;
    std::unique_ptr<ControlPeer> CreateControl(Control&) override {
        sys::Handle h = backend_.nextHandle_;
        backend_.nextHandle_ += 4;
        return std::make_unique<HeadlessControlPeer>(backend_, h);
    }

private:
    HeadlessBackend& backend_;
    Form& form_;
    sys::Handle handle_;
};

class HeadlessTimerPeer : public TimerPeer {
public:
    // The list holds the address of state_ inside this peer, so the peer must stay where it was
    // built until its destructor takes the entry out. The Sync arms a timer that is already
    // enabled when its form loads.
    HeadlessTimerPeer(HeadlessBackend& backend, Timer& timer) : backend_(backend), state_{&timer} {
        backend_.timers_.push_back(&state_);
        Sync();
    }
    ~HeadlessTimerPeer() override {
        auto& v = backend_.timers_;
        v.erase(std::remove(v.begin(), v.end(), &state_), v.end());
    }
    void Sync() override {
        bool run = state_.timer->Enabled() && state_.timer->Interval() > 0;
        if (run) {
            // Re-arming on an interval change restarts the count, as the
            // platform's timers do.
            state_.armed = true;
            state_.due = backend_.now_ + backend_.Period(*state_.timer);
        } else {
            state_.armed = false;
        }
    }

private:
    HeadlessBackend& backend_;
    HeadlessBackend::TimerState state_;
};

HeadlessBackend::HeadlessBackend() { SetScreen(1024, 768, 96); }
HeadlessBackend::~HeadlessBackend() = default;

void HeadlessBackend::SetScreen(int32_t widthPixels, int32_t heightPixels, int dpi) {
    // Set before SetMonitors, which tells the runtime of the change: whoever reads the screen in
    // response must find the new scale.
    twipsPerPixel_ = TwipsPerPixelForDpi(dpi);
    sys::PixelEdges all{0, 0, widthPixels, heightPixels};
    SetMonitors({{all, all}});
}

void HeadlessBackend::SetMonitors(std::vector<ScriptedMonitor> monitors, bool tell) {
    monitors_ = std::move(monitors);
    if (!tell) return;
    screen_.Drop();
    if (runtime_) runtime_->WorkAreaChanged();
}

ScreenMetrics HeadlessBackend::Screen() {
    return screen_.Get(static_cast<double>(now_), [this] { return ListScreen(); });
}

ScreenMetrics HeadlessBackend::ListScreen() const {
    ScreenMetrics m;
    m.monitors.clear();
    // Handles as the platform's: the same monitor keeps its own.
    for (size_t i = 0; i < monitors_.size(); ++i) m.monitors.push_back(Monitor{monitors_[i].bounds, i + 1});
    m.twipsPerPixelX = twipsPerPixel_;
    m.twipsPerPixelY = twipsPerPixel_;
    return m;
}

// An id outside the current list, such as one kept from before a monitor was removed, gets the
// monitor's full bounds.
sys::PixelEdges HeadlessBackend::WorkArea(const Monitor& monitor) {
    ++workAreaReads_;
    if (monitor.id >= 1 && monitor.id <= monitors_.size()) return monitors_[monitor.id - 1].work;
    return monitor.bounds;
}

std::unique_ptr<FormPeer> HeadlessBackend::CreateForm(Form& form) {
    sys::Handle h = nextHandle_;
    nextHandle_ += 4;
    return std::make_unique<HeadlessFormPeer>(*this, form, h);
}

void HeadlessBackend::ActivateOutside(sys::Handle window) {
    foreground_ = window;
    for (Form* f : forms_) f->SetActiveFromPlatform(false);
}

void HeadlessBackend::Activate(Form& form) {
    form.Realize(false);
    auto* peer = static_cast<HeadlessFormPeer*>(form.Peer());
    // A form that is not loaded has no peer even after Realize. Leaving early for the current
    // foreground also keeps activatedFrom from being overwritten with the form's own handle.
    if (!peer || foreground_ == peer->Handle()) return;
    peer->activatedFrom = foreground_;
    ActivateOutside(peer->Handle());
    form.SetActiveFromPlatform(true);
}

std::unique_ptr<TimerPeer> HeadlessBackend::CreateTimer(Timer& timer) {
    return std::make_unique<HeadlessTimerPeer>(*this, timer);
}

FrameSize HeadlessBackend::Frame(const Form& form) {
    // The sizes of a sizable frame with a caption at 96 DPI on the
    // classic theme.
    if (form.border == BorderStyle::None) return FrameSize{};
    return FrameSize{4, 23, 4, 4};
}

PixelSize HeadlessBackend::MeasureText(const std::optional<Font>&, const std::string& text) {
    // Seven pixels for each byte and one fixed height, whatever the font: "Name" measures 28 by
    // 13.
    return PixelSize{static_cast<int32_t>(text.size()) * 7, 13};
}

int HeadlessBackend::ShowMessageBox(const std::string& prompt, int buttons, const std::string& title) {
    MessageBoxCall call{prompt, buttons, title};
    messageBoxes_.push_back(call);
    return onMessageBox ? onMessageBox(call) : kIdOk;
}

int HeadlessBackend::PopupMenu(Form& form, const Menu& menu) {
    PopupCall call{form.Name(), menu.name, {}};
    // Separators are listed too, so an index into captions is also the index into menu.items that
    // Form::PopupMenu expects back. The default of -1 chooses nothing.
    for (const MenuItem& item : menu.items) call.captions.push_back(item.caption);
    popups_.push_back(call);
    return onPopup ? onPopup(call) : -1;
}

void HeadlessBackend::Run(const std::function<void()>& handler) {
    if (runtime_) runtime_->Dispatch(handler);
}

// An interval below the resolution is stretched to it: 5 with a resolution of 16 ticks every 16.
uint32_t HeadlessBackend::Period(const Timer& timer) const { return std::max(timer.Interval(), resolution_); }

// A name missing from tickOrder_ ranks after all the listed ones; the stable sort in FireDue keeps
// such timers in the order they were made.
size_t HeadlessBackend::Rank(const Timer& timer) const {
    auto it = std::find(tickOrder_.begin(), tickOrder_.end(), timer.Name());
    return static_cast<size_t>(it - tickOrder_.begin());
}

// On return, every armed timer falls due at once and ticks a single time, however many intervals
// passed while away.
void HeadlessBackend::Notice(SessionNotice notice) {
    if (!presence_.Apply(notice) || presence_.Away()) return;
    for (TimerState* state : timers_) {
        if (state->armed) state->due = now_;
    }
    FireDue();
}

void HeadlessBackend::ListenForPresence() {
    askedForSession_ = true;
    session_.Start(static_cast<double>(now_), [this] { return onListenForSession ? onListenForSession() : 0u; });
}

void HeadlessBackend::FireDue() {
    if (presence_.Away()) return;
    bool due = std::any_of(timers_.begin(), timers_.end(), [this](const TimerState* t) { return t->armed && t->due <= now_; });
    if (due && session_.Waiting())
        session_.Tick(static_cast<double>(now_), [this] { return onListenForSession ? onListenForSession() : 0u; });
    // A copy: a tick may create or destroy timers.
    std::vector<TimerState*> snapshot = timers_;
    std::stable_sort(snapshot.begin(), snapshot.end(),
                     [this](const TimerState* a, const TimerState* b) { return Rank(*a->timer) < Rank(*b->timer); });
    for (TimerState* state : snapshot) {
        if (ended_) return;
        // An earlier tick in this round may have destroyed this timer, so the pointer is looked up
        // before it is read.
        if (std::find(timers_.begin(), timers_.end(), state) == timers_.end()) continue;
        if (!state->armed || state->due > now_) continue;
        // Set before the handler runs, since the handler may destroy the timer or re-arm it
        // through Sync, and a later write would undo that. Counting from now_ means missed
        // intervals are not made up.
        state->due = now_ + Period(*state->timer);
        Timer* timer = state->timer;
        auto it = std::find_if(ticks_.begin(), ticks_.end(), [&](auto& p) { return p.first == timer->Name(); });
        if (it == ticks_.end()) {
            ticks_.emplace_back(timer->Name(), 1);
        } else {
            ++it->second;
        }
        Run([timer] { timer->Fire(); });
    }
}

void HeadlessBackend::Advance(uint32_t ms) {
    // Going one millisecond at a time lets each handler see the time its timer fell due. With
    // periods of 10 and 15, Advance(30) from a fresh start ticks at 10, 15, 20 and twice at 30.
    for (uint32_t i = 0; i < ms && !ended_; ++i) {
        ++now_;
        FireDue();
    }
}

uint64_t HeadlessBackend::Ticks(const std::string& timerName) const {
    for (auto& p : ticks_) {
        if (p.first == timerName) return p.second;
    }
    return 0;
}

// True means the click was delivered, not that it did something: a label's Press returns false,
// yet this still returns true.
bool HeadlessBackend::UserClick(Control& control) {
    Form& form = control.Owner();
    if (!form.IsLoaded() || !form.Visible() || !control.Visible() || !control.Enabled()) return false;
    Run([&control] { control.Press(); });
    return true;
}

bool HeadlessBackend::UserAltKey(Form& form, char key) {
    bool handled = false;
    Run([&] { handled = form.AccessKey(key); });
    return handled;
}

// The form may be gone afterwards, unless its QueryUnload handler cancelled.
void HeadlessBackend::UserClose(Form& form) {
    Run([&form] { form.RequestClose(); });
}

}  // namespace tk
