// The application and the event loop's rules: the screen as the handlers
// read it, message boxes, the task-list switch, ending the program, and
// the one way every event runs.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "toolkit/form.h"

namespace tk {

class Backend;

// Thrown by Runtime::End on backends where ending cannot simply stop the
// process (the headless one). No handler of the program catches it:
// Runtime::Dispatch does, at the outermost event, so no further handler
// runs and the backend's call returns.
struct ProgramEnded {};

class Runtime {
public:
    explicit Runtime(Backend& backend);
    ~Runtime();

    Backend& GetBackend() const { return backend_; }

    // The monitors, in pixels of the desk's coordinates, and the factors.
    // The backend's listing is read once per event (the backend keeps it
    // until the platform tells of a change, and a tenth of a second at
    // most), so a change of resolution or of monitors (which the platform
    // may make without a notice) shows within that, and the reads of one
    // handler agree until it waits in a message box or menu while other
    // events run. Outside any event each call reads the backend's afresh.
    // Which monitor a window lives on is its owner's choice.
    ScreenMetrics Screen() const;
    // A listed monitor's work area (the desk without the taskbar and the
    // other desktop toolbars docked on it). Asked of the platform once and
    // kept until another monitor is asked about or the platform tells of a
    // new work area (WorkAreaChanged).
    sys::PixelEdges WorkArea(const Monitor& monitor) const;
    // The platform told that the work area may have changed.
    void WorkAreaChanged() { workArea_.reset(); }
    float TwipsPerPixelX() const;
    float TwipsPerPixelY() const;
    // Milliseconds on the backend's steady clock, the one its kept answers
    // go by: what a handler times an answer it keeps by.
    double NowMs() const;

    // The application's title, shown on message boxes without a title.
    std::string title = "Talvora";
    // Modal message box; other events may run while it is open.
    int MsgBox(const std::string& prompt, int buttons = kMbOkOnly, const std::optional<std::string>& title = {});
    // Whether the application shows in the task list.
    bool TaskVisible() const { return taskVisible_; }
    void SetTaskVisible(bool visible);

    // The platform's taskbar was created again (it restarted).
    std::function<void()> onTaskbarCreated;
    // The window and the registered message that bring onTaskbarCreated.
    Broadcast TaskbarCreatedBroadcast() const;
    // Backend::ListenForPresence.
    void ListenForPresence();

    // Ends the program at once: no further handler runs.
    [[noreturn]] void End();
    bool Ended() const { return ended_; }

    // Every event from a backend runs through here: nothing runs after
    // the end, windows unloaded inside a handler are freed once no handler
    // is running, and an exception a handler lets out goes on or stops
    // here as the backend says (Backend::HandlerFailed).
    void Dispatch(const std::function<void()>& handler);
    void Bury(std::unique_ptr<Form> form);

private:
    Backend& backend_;
    mutable std::optional<ScreenMetrics> screen_;  // this event's reading
    struct KnownWorkArea {
        Monitor monitor;
        sys::PixelEdges work;
    };
    mutable std::optional<KnownWorkArea> workArea_;  // of the monitor asked last
    bool taskVisible_ = true;
    bool ended_ = false;
    int depth_ = 0;
    std::vector<std::unique_ptr<Form>> graveyard_;
};

template <class T>
void FormSlot<T>::Release() {
    if (form_) form_->GetRuntime().Bury(std::move(form_));
}

}  // namespace tk
