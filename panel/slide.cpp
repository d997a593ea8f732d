#include "panel/slide.h"

#include <cstdint>
#include <string>

#include "panel/form1.h"

namespace slide {

namespace {

void PlaceTop(Form1& form, float screenHeight) {
    float panelHeight = form.Height();
    form.PanelBaseTop = tk::ToInt32(static_cast<double>(screenHeight) - static_cast<double>(panelHeight));
    form.PlacedScreenHeight = screenHeight;
    form.SetTop(static_cast<float>(static_cast<int64_t>(form.PanelBaseTop) - kStartOffset));
}

// The corner monitor's right and bottom edges in twips, without its work
// area: what placing and sliding out need.
Corner Edges(const tk::Runtime& runtime) {
    tk::ScreenMetrics m = runtime.Screen();
    tk::PixelRect b = CornerMonitor(m.monitors).bounds;
    Corner corner;
    corner.bottom = tk::PixelsToTwips(b.bottom, m.twipsPerPixelY);
    corner.monitor = b;
    corner.right = tk::PixelsToTwips(b.right, m.twipsPerPixelX);
    corner.workRight = corner.right;
    return corner;
}

// A mouse button held: a drag (a window's size, a file, a selection)
// that has reached the corner.
bool ButtonHeld(sys::System& system) {
    for (int32_t button : {sys::kVkLButton, sys::kVkRButton, sys::kVkMButton})
        if (system.AsyncKeyState(button) < 0) return true;
    return false;
}

// Whether the corner does nothing although the pointer is in it. Over a
// full-screen program (a game that hides the pointer and sends it there,
// a video, a presentation) the panel would come up over it, and a game in
// exclusive full screen can lose its screen to it: a docked panel slides
// out. While a button is held, a panel out of view stays out, so as not to
// come up over what is being dragged; one in view (or coming in) stays, as
// the user may be pressing "&A". Asked only in the corner, so the poll at
// rest asks nothing more; the button only where it matters, the cheaper.
// `changesNothing`: the poll would neither raise, show nor move the panel.
bool HeldBack(Form1& form, const Corner& corner, float screenWidth, bool changesNothing) {
    bool inView = form.PanelLeftValue() < screenWidth && !form.Timer3.Enabled();
    if (!inView && ButtonHeld(form.system)) return true;
    return form.FullScreen.Ask(form, corner.monitor, changesNothing);
}

}  // namespace

tk::Monitor CornerMonitor(const std::vector<tk::Monitor>& monitors) {
    if (monitors.empty()) return tk::Monitor{tk::PixelRect{0, 0, 1024, 768}, 0};
    const tk::Monitor* corner = &monitors.front();
    for (const tk::Monitor& m : monitors) {
        const tk::PixelRect& b = m.bounds;
        const tk::PixelRect& c = corner->bounds;
        if (b.right > c.right || (b.right == c.right && b.bottom > c.bottom)) corner = &m;
    }
    return *corner;
}

Corner FindCorner(const tk::Runtime& runtime) {
    tk::ScreenMetrics m = runtime.Screen();
    tk::Monitor monitor = CornerMonitor(m.monitors);
    const tk::PixelRect& b = monitor.bounds;
    int32_t workRight = runtime.WorkArea(monitor).right;
    // A work area that does not end inside the monitor tells nothing.
    if (workRight <= b.left || workRight > b.right) workRight = b.right;
    Corner corner;
    corner.workRight = tk::PixelsToTwips(workRight, m.twipsPerPixelX);
    corner.bottom = tk::PixelsToTwips(b.bottom, m.twipsPerPixelY);
    corner.monitor = b;
    corner.right = tk::PixelsToTwips(b.right, m.twipsPerPixelX);
    return corner;
}

bool FullScreenInFront(sys::System& system, sys::Handle own, const tk::PixelRect& monitor) {
    uint32_t state = 0;
    if (system.UserNotificationState(&state) &&
        (state == sys::kQunsBusy || state == sys::kQunsRunningD3dFullScreen || state == sys::kQunsPresentationMode))
        return true;
    sys::Handle front = system.ForegroundWindow();
    // Asked even while the panel reads as active: a program that has just
    // taken the foreground (a game starting) may not have been told to this
    // thread yet, and a raise then would take the foreground back from it.
    // A click on the desktop makes its window the foreground one, and it
    // covers the monitor without a caption; under Wine it is often the
    // foreground window.
    if (front == 0 || front == own || front == system.DesktopWindow()) return false;
    // A maximized window keeps its caption: the corner works over it.
    if ((system.WindowStyle(front) & sys::kWsCaption) == sys::kWsCaption) return false;
    sys::Rect r;
    if (!system.WindowRect(front, &r)) return false;
    if (r.left > monitor.left || r.top > monitor.top || r.right < monitor.right || r.bottom < monitor.bottom)
        return false;
    // The shell's own desktop windows cover it so too.
    if (front == system.ShellWindow()) return false;
    char name[32] = {};
    system.ClassName(front, name, sizeof name);
    std::string cls(name);
    return cls != "Progman" && cls != "WorkerW";
}

bool KeptFullScreen::Ask(Form1& form, const tk::PixelRect& monitor, bool changesNothing) {
    Seen now{form.Visible(), form.Active(), form.Left(), form.Top(), form.Width(), form.Height(), monitor};
    if (!(now == seen_)) answer_.Drop();
    seen_ = now;
    bool asked = false;
    auto ask = [&form, &monitor, &asked] {
        asked = true;
        return FullScreenInFront(form.system, form.hWnd(), monitor);
    };
    double t = form.GetRuntime().NowMs();
    bool fullScreen = answer_.Get(t, ask);
    // A kept "no" lets the panel come up over whatever went full screen
    // since: only a poll that changes nothing rests on it.
    if (!fullScreen && !changesNothing && !asked) {
        answer_.Drop();
        fullScreen = answer_.Get(t, ask);
    }
    return fullScreen;
}

void Place(Form1& form) {
    Corner corner = Edges(form.GetRuntime());
    form.PanelLeft = corner.right;
    form.PlacedScreenWidth = *form.PanelLeft;
    float screenHeight = corner.bottom;
    form.SetLeft(*form.PanelLeft);
    PlaceTop(form, screenHeight);
}

bool InCorner(int32_t x, int32_t y, const Corner& corner, float tx, float ty, float formW, float formH) {
    // Measured from where the panel docks, so that the corner holds the
    // docked panel and, with a taskbar at the right edge, the taskbar up
    // to the monitor's edge; a pointer on another monitor is never in it.
    double boundX = static_cast<double>(corner.workRight) / tx - static_cast<double>(formW) / tx - kCornerMargin;
    double boundY = static_cast<double>(corner.bottom) / ty - static_cast<double>(formH) / ty - kCornerMargin;
    return corner.monitor.Contains(x, y) && static_cast<double>(x) > boundX && static_cast<double>(y) > boundY;
}

void Poll(Form1& form) {
    tk::Runtime& rt = form.GetRuntime();
    form.system.GetCursorPos(&form.CursorPos);
    Corner corner = FindCorner(rt);
    float w = corner.right;
    float h = corner.bottom;
    float workRight = corner.workRight;
    // A screen that grew or shrank in height would leave the panel below
    // its bottom edge or far above the corner: placed again as at start-up.
    // Only once the placement stage has run: a slide step before it (while
    // a refused copy's box is open) gives PanelLeft a value, not a place.
    bool placed = form.PlacedScreenHeight > 0;
    if (placed && h != form.PlacedScreenHeight) PlaceTop(form, h);
    // One whose right edge moved left (a monitor on the right removed)
    // would leave a panel beyond it as many slide-in steps away: it waits
    // at the new edge instead.
    if (placed && w != form.PlacedScreenWidth) {
        if (w < form.PlacedScreenWidth && *form.PanelLeft > w) {
            form.PanelLeft = w;
            form.SetLeft(w);
        }
        form.PlacedScreenWidth = w;
    }
    bool inCorner = InCorner(form.CursorPos.x, form.CursorPos.y, corner, rt.TwipsPerPixelX(), rt.TwipsPerPixelY(),
                             form.Width(), form.Height());
    // Raising changes nothing only for the active panel with no window
    // over it: a window shown above it without taking the activation (a
    // notification, a tooltip) leaves it active, so ask which stand over it.
    bool raise = inCorner && !(form.Visible() && form.Active() && !form.Covered());
    // With no slide-out under way, a slide-in tick at the bound would
    // only switch itself off: arming it would change nothing.
    bool docked = !form.Timer3.Enabled() && form.PanelLeftValue() <= workRight - form.Command1.Width();
    if (inCorner && !HeldBack(form, corner, w, !raise && docked)) {
        if (raise) form.system.BringWindowToTop(form.hWnd());
        form.SetVisible(true);
        if (!docked) form.Timer2.SetEnabled(true);
    } else {
        // Likewise a slide-out tick with the panel parked and no slide-in.
        bool idle = !form.Timer2.Enabled() && form.PanelLeftValue() >= w;
        if (!idle) form.Timer3.SetEnabled(true);
    }
}

void SlideInStep(Form1& form) {
    Corner corner = FindCorner(form.GetRuntime());
    // The poll is always on, so each tick switches this timer off again:
    // each poll that arms it gives exactly one step, and the slide-in goes
    // at the poll's pace, whatever the 1 ms interval would allow.
    if (form.Timer1.Enabled()) form.Timer2.SetEnabled(false);
    float bound = corner.workRight - form.Command1.Width();
    if (form.PanelLeftValue() > bound) {
        form.PanelLeft = form.PanelLeftValue() - kStep;
        form.Move(*form.PanelLeft, form.Top(), form.Width(), form.Height());
    } else {
        form.Timer2.SetEnabled(false);
    }
}

void SlideOutStep(Form1& form) {
    float w = Edges(form.GetRuntime()).right;
    // A slide-in armed by the poll stops the slide-out at its next tick
    // (after this one step): a pointer back in the corner wins.
    if (form.Timer2.Enabled()) form.Timer3.SetEnabled(false);
    if (form.PanelLeftValue() < w) {
        form.PanelLeft = form.PanelLeftValue() + kStep;
        form.Move(*form.PanelLeft, form.Top(), form.Command2.Width(), form.Height());
    } else {
        form.Timer3.SetEnabled(false);
    }
    // Parked beyond the edge the panel is out of the user's reach, but the
    // platform keeps it active (after a click on it): Enter would send its
    // door command again and the user's own window would stay inactive.
    if (form.PanelLeftValue() >= w && form.Active()) form.YieldActivation();
}

}  // namespace slide
