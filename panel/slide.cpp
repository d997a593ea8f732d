#include "panel/slide.h"

#include <cstdint>

#include "panel/form1.h"

namespace slide {

namespace {

void PlaceTop(Form1& form, float screenHeight) {
    float panelHeight = form.Height();
    form.PanelBaseTop = tk::ToInt32(static_cast<double>(screenHeight) - static_cast<double>(panelHeight));
    form.PlacedScreenHeight = screenHeight;
    form.SetTop(static_cast<float>(static_cast<int64_t>(form.PanelBaseTop) - kStartOffset));
}

}  // namespace

void Place(Form1& form) {
    tk::Runtime& rt = form.GetRuntime();
    form.PanelLeft = rt.ScreenWidth();
    float screenHeight = rt.ScreenHeight();
    form.SetLeft(*form.PanelLeft);
    PlaceTop(form, screenHeight);
}

bool InCorner(int32_t x, int32_t y, float screenW, float screenH, float tx, float ty, float formW, float formH) {
    double boundX = static_cast<double>(screenW) / tx - static_cast<double>(formW) / tx - kCornerMargin;
    double boundY = static_cast<double>(screenH) / ty - static_cast<double>(formH) / ty - kCornerMargin;
    return static_cast<double>(x) > boundX && static_cast<double>(y) > boundY;
}

void Poll(Form1& form) {
    tk::Runtime& rt = form.GetRuntime();
    form.system.GetCursorPos(&form.CursorPos);
    float w = rt.ScreenWidth();
    float h = rt.ScreenHeight();
    // A screen that grew or shrank in height would leave the panel below
    // its bottom edge or far above the corner: placed again as at start-up.
    if (form.PanelLeft && h != form.PlacedScreenHeight) PlaceTop(form, h);
    if (InCorner(form.CursorPos.x, form.CursorPos.y, w, h, rt.TwipsPerPixelX(), rt.TwipsPerPixelY(), form.Width(),
                 form.Height())) {
        // Raising changes nothing only for the active panel with no window
        // over it: a window shown above it without taking the activation (a
        // notification, a tooltip) leaves it active, so ask which stand over it.
        if (!(form.Visible() && form.Active() && !form.Covered())) form.system.BringWindowToTop(form.hWnd());
        form.SetVisible(true);
        // With no slide-out under way, a slide-in tick at the bound would
        // only switch itself off: arming it would change nothing.
        bool idle = !form.Timer3.Enabled() && form.PanelLeftValue() <= w - form.Command1.Width();
        if (!idle) form.Timer2.SetEnabled(true);
    } else {
        // Likewise a slide-out tick with the panel parked and no slide-in.
        bool idle = !form.Timer2.Enabled() && form.PanelLeftValue() >= w;
        if (!idle) form.Timer3.SetEnabled(true);
    }
}

void SlideInStep(Form1& form) {
    tk::Runtime& rt = form.GetRuntime();
    if (form.Timer1.Enabled()) form.Timer2.SetEnabled(false);
    float bound = rt.ScreenWidth() - form.Command1.Width();
    if (form.PanelLeftValue() > bound) {
        form.PanelLeft = form.PanelLeftValue() - kStep;
        form.Move(*form.PanelLeft, form.Top(), form.Width(), form.Height());
    } else {
        form.Timer2.SetEnabled(false);
    }
}

void SlideOutStep(Form1& form) {
    tk::Runtime& rt = form.GetRuntime();
    if (form.Timer2.Enabled()) form.Timer3.SetEnabled(false);
    if (form.PanelLeftValue() < rt.ScreenWidth()) {
        form.PanelLeft = form.PanelLeftValue() + kStep;
        form.Move(*form.PanelLeft, form.Top(), form.Command2.Width(), form.Height());
    } else {
        form.Timer3.SetEnabled(false);
    }
    // Parked beyond the edge the panel is out of the user's reach, but the
    // platform keeps it active (after a click on it): Enter would send its
    // door command again and the user's own window would stay inactive.
    if (form.PanelLeftValue() >= rt.ScreenWidth() && form.Active()) form.YieldActivation();
}

}  // namespace slide
