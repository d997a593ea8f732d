// The runtime that runs every event of the forms.
#include "toolkit/runtime.h"

#include "toolkit/backend.h"

namespace tk {

// ---------------------------------------------------------------------------
// The screen

sys::PixelEdges ScreenMetrics::Primary() const {
    if (monitors.empty()) return sys::PixelEdges{0, 0, 1024, 768};
    for (const Monitor& m : monitors) {
        if (m.bounds.left == 0 && m.bounds.top == 0) return m.bounds;
    }
    return monitors.front().bounds;
}

// ---------------------------------------------------------------------------
// Runtime

Runtime::Runtime(Backend& backend) : backend_(backend) { backend_.Attach(this); }
Runtime::~Runtime() { backend_.Attach(nullptr); }

ScreenMetrics Runtime::Screen() const {
    if (depth_ == 0) return backend_.Screen();
    if (!screen_) screen_ = backend_.Screen();
    return *screen_;
}

sys::PixelEdges Runtime::WorkArea(const Monitor& monitor) const {
    // Asked again only for another monitor, or once the platform told of a
    // change: under Wine each question is a round trip to its server.
    if (!workArea_ || workArea_->monitor != monitor) workArea_ = KnownWorkArea{monitor, backend_.WorkArea(monitor)};
    return workArea_->work;
}

double Runtime::NowMs() const { return backend_.NowMs(); }

float Runtime::TwipsPerPixelX() const { return Screen().twipsPerPixelX; }
float Runtime::TwipsPerPixelY() const { return Screen().twipsPerPixelY; }

int Runtime::MsgBox(const std::string& prompt, int buttons, const std::optional<std::string>& boxTitle) {
    return backend_.ShowMessageBox(prompt, buttons, boxTitle ? *boxTitle : title);
}

Broadcast Runtime::TaskbarCreatedBroadcast() const { return backend_.TaskbarCreatedBroadcast(); }

void Runtime::ListenForPresence() { backend_.ListenForPresence(); }

void Runtime::SetTaskVisible(bool visible) {
    taskVisible_ = visible;
    backend_.SetTaskVisible(visible);
}

void Runtime::End() {
    ended_ = true;
    backend_.EndProgram();
    throw ProgramEnded{};
}

void Runtime::Dispatch(const std::function<void()>& handler) {
    if (ended_) return;
    ++depth_;
    // Each event reads the screen afresh; a handler resumed after events
    // nested inside it (a message box) reads it again too.
    screen_.reset();
    struct Fresh {
        std::optional<ScreenMetrics>& screen;
        ~Fresh() { screen.reset(); }
    } fresh{screen_};
    try {
        handler();
    } catch (const ProgramEnded&) {
        --depth_;
        if (depth_ > 0) throw;  // unwind the outer handlers too
        return;
    } catch (...) {
        --depth_;
        backend_.HandlerFailed();  // rethrows, or stops it here
        if (depth_ == 0) graveyard_.clear();
        return;
    }
    --depth_;
    if (depth_ == 0) graveyard_.clear();
}

void Runtime::Bury(std::unique_ptr<Form> form) { graveyard_.push_back(std::move(form)); }

}  // namespace tk
