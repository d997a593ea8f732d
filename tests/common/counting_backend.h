// A backend that passes every call on to another one and counts the work
// areas asked of the platform: what tests of the runtime's work-area
// cache look at, on the headless backend and on the real one alike.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "toolkit/backend.h"
#include "toolkit/runtime.h"

class CountingBackend : public tk::Backend {
public:
    explicit CountingBackend(tk::Backend& inner) : inner_(inner) {}

    uint64_t workAreaReads = 0;

    void Attach(tk::Runtime* runtime) override { inner_.Attach(runtime); }
    std::unique_ptr<tk::FormPeer> CreateForm(tk::Form& form) override { return inner_.CreateForm(form); }
    std::unique_ptr<tk::TimerPeer> CreateTimer(tk::Timer& timer) override { return inner_.CreateTimer(timer); }
    sys::Handle Icon(int iconId, tk::IconSize size) override { return inner_.Icon(iconId, size); }
    tk::ScreenMetrics Screen() override { return inner_.Screen(); }
    sys::PixelEdges WorkArea(const tk::Monitor& monitor) override {
        ++workAreaReads;
        return inner_.WorkArea(monitor);
    }
    tk::FrameSize Frame(const tk::Form& form) override { return inner_.Frame(form); }
    tk::PixelSize MeasureText(const std::optional<tk::Font>& font, const std::string& text) override {
        return inner_.MeasureText(font, text);
    }
    double NowMs() const override { return inner_.NowMs(); }
    int ShowMessageBox(const std::string& prompt, int buttons, const std::string& title) override {
        return inner_.ShowMessageBox(prompt, buttons, title);
    }
    int PopupMenu(tk::Form& form, const tk::Menu& menu) override { return inner_.PopupMenu(form, menu); }
    void SetTaskVisible(bool visible) override { inner_.SetTaskVisible(visible); }
    tk::Broadcast TaskbarCreatedBroadcast() const override { return inner_.TaskbarCreatedBroadcast(); }
    void ListenForPresence() override { inner_.ListenForPresence(); }
    void HandlerFailed() override { inner_.HandlerFailed(); }
    void EndProgram() override { inner_.EndProgram(); }

private:
    tk::Backend& inner_;
};

// Whether the runtime answers the monitor's work area without asking the
// platform. It asks the runtime, so the work area is known afterwards.
inline bool WorkAreaKnown(const tk::Runtime& runtime, const CountingBackend& backend, const tk::Monitor& monitor) {
    uint64_t before = backend.workAreaReads;
    runtime.WorkArea(monitor);
    return backend.workAreaReads == before;
}
