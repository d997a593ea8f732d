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

// A mouse button held: a drag (a window's size, a file, a selection)
// that has reached the corner.
bool ButtonHeld(sys::Windows& windows) {
    for (int32_t button : {sys::kVkLButton, sys::kVkRButton, sys::kVkMButton})
        if (windows.AsyncKeyState(button) < 0) return true;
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
    if (!inView && ButtonHeld(form.windows)) return true;
    return form.FullScreen.Ask(form, corner.monitor, form.CursorPos, changesNothing);
}

}  // namespace

tk::Monitor CornerMonitor(const std::vector<tk::Monitor>& monitors) {
    if (monitors.empty()) return tk::Monitor{sys::PixelEdges{0, 0, 1024, 768}, 0};
    const tk::Monitor* corner = &monitors.front();
    for (const tk::Monitor& m : monitors) {
        const sys::PixelEdges& b = m.bounds;
        const sys::PixelEdges& c = corner->bounds;
        if (b.right > c.right || (b.right == c.right && b.bottom > c.bottom)) corner = &m;
    }
    return *corner;
}

Corner FindCorner(const tk::Runtime& runtime) {
    tk::ScreenMetrics m = runtime.Screen();
    tk::Monitor monitor = CornerMonitor(m.monitors);
    const sys::PixelEdges& b = monitor.bounds;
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

namespace {

// At most this many windows are looked at below one the user cannot see,
// should the Z-order hold many such at the corner.
constexpr int kMostWindowsLookedAt = 32;

// The next window below `window` that lies over the point; 0 for none.
sys::Handle NextAt(sys::Windows& windows, sys::Handle window, sys::Point at) {
    for (sys::Handle h = windows.WindowBelow(window); h != 0; h = windows.WindowBelow(h)) {
        sys::PixelEdges r;
        if (windows.WindowRect(h, &r) && r.Contains(at.x, at.y)) return h;
    }
    return 0;
}

// Neither seen nor clicked there, whatever it covers: a click goes through
// it, or it never takes the activation as a layered sheet over the screen
// (an overlay drawn by the graphics driver's own tools).
bool PassedThrough(uint32_t exStyle) {
    return (exStyle & sys::kWsExTransparent) != 0 ||
           ((exStyle & sys::kWsExLayered) != 0 && (exStyle & sys::kWsExNoActivate) != 0);
}

}  // namespace

bool FullScreenAt(sys::Windows& windows, sys::Handle own, const sys::PixelEdges& monitor, sys::Point at) {
    uint32_t state = 0;
    if (windows.UserNotificationState(&state) &&
        (state == sys::kQunsRunningD3dFullScreen || state == sys::kQunsPresentationMode))
        return true;
    sys::Handle desktop = windows.DesktopWindow();
    sys::Handle h = windows.WindowAtPoint(at);
    // A click on the desktop makes its window the one at every point no
    // other covers; under Wine it often is.
    if (h == 0 || h == desktop) return false;
    h = windows.RootWindow(h);
    for (int looked = 0; h != 0 && h != desktop && looked < kMostWindowsLookedAt;
         ++looked, h = NextAt(windows, h, at)) {
        // The panel over the corner shows what lies below it.
        if (h == own) continue;
        uint32_t style = windows.WindowStyle(h);
        if ((style & sys::kWsVisible) == 0) continue;
        if (PassedThrough(windows.WindowExStyle(h))) continue;
        // A maximized window covers the monitor only where the taskbar
        // hides or stands elsewhere, caption or not (programs that draw
        // their own title bar): the corner works over it.
        if ((style & sys::kWsCaption) == sys::kWsCaption || (style & sys::kWsMaximize) != 0) return false;
        sys::PixelEdges r;
        if (!windows.WindowRect(h, &r)) return false;
        if (r.left > monitor.left || r.top > monitor.top || r.right < monitor.right || r.bottom < monitor.bottom)
            return false;
        // The shell's own desktop windows cover it so too.
        if (h == windows.ShellWindow()) return false;
        char name[32] = {};
        windows.ClassName(h, name, sizeof name);
        std::string cls(name);
        if (cls == "Progman" || cls == "WorkerW") return false;
        // Drawn nowhere (on another virtual desktop): the one below counts.
        if (windows.WindowCloaked(h)) continue;
        return true;
    }
    return false;
}

bool KeptFullScreen::Ask(Form1& form, const sys::PixelEdges& monitor, sys::Point at, bool changesNothing) {
    if (!(monitor == monitor_)) answer_.Drop();
    monitor_ = monitor;
    bool asked = false;
    auto ask = [&form, &monitor, at, &asked] {
        asked = true;
        return FullScreenAt(form.windows, form.hWnd(), monitor, at);
    };
    double t = form.GetRuntime().NowMs();
    uint64_t changes = form.Changes();
    bool fullScreen = answer_.Get(t, changes, ask);
    // A kept "no" lets the panel come up over whatever went full screen
    // since: only a poll that changes nothing rests on it.
    if (!fullScreen && !changesNothing && !asked) {
        answer_.Drop();
        fullScreen = answer_.Get(t, changes, ask);
    }
    return fullScreen;
}

void Place(Form1& form) {
    Corner corner = FindCorner(form.GetRuntime());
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
    form.windows.GetCursorPos(&form.CursorPos);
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
    // would leave a panel beyond it as many slide-in steps away, and one
    // whose edge moved right (a monitor added, a higher resolution) a
    // parked panel in view, sliding out across the new strip: it waits at
    // the new edge instead. One sliding goes on from where it is.
    if (placed && w != form.PlacedScreenWidth) {
        bool parked = *form.PanelLeft >= form.PlacedScreenWidth && !form.Timer2.Enabled() && !form.Timer3.Enabled();
        if ((w < form.PlacedScreenWidth && *form.PanelLeft > w) || (w > form.PlacedScreenWidth && parked)) {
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
        if (raise) form.windows.BringWindowToTop(form.hWnd());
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
    float w = FindCorner(form.GetRuntime()).right;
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
