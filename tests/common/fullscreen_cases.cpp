/*
 * Supplies one table of desktop scenes, each with the answer expected to the question of whether a
 * full-screen window occupies the corner's monitor. The scenes are made from CornerWindow values
 * that differ from the default in a property or two, so a wrong answer points to the rule that
 * broke. The table only describes the scenes; building them and asking the question is left to the
 * code that reads it.
 */
#include "fullscreen_cases.h"

namespace {

// Bits of the Win32 extended window style, with the values of the WS_EX_ constants, as
// GetWindowLongA gives them for GWL_EXSTYLE.
constexpr uint32_t kLayered = 0x00080000u, kTransparent = 0x20u, kToolWindow = 0x80u, kNoActivate = 0x08000000u,
                   kTopmost = 0x8u;
// A graphics vendor's overlay: a non-activating layered tool window,
// always on top, over the whole monitor.
constexpr uint32_t kOverlay = kLayered | kToolWindow | kNoActivate | kTopmost;

// The default CornerWindow is the plain full-screen case: no caption, not maximized, covering the
// whole monitor.
CornerWindow Popup() { return CornerWindow{}; }
// One pixel missing on any single side is enough for the expected answer to be false, so all four
// edges have to be tested.
CornerWindow ShortOn(Edge edge) {
    CornerWindow w;
    w.shortOn = edge;
    return w;
}

}  // namespace

// A row gives the name, whether there is a window, the window, a full-screen window beneath it,
// the user typing elsewhere, the panel, the busy state, whether Wine can run it, and the answer.
// Maximized alone rules a window out, even without a caption. An overlay, click-through or cloaked
// window is looked past: over the desktop the overlay gives false, over a full-screen window true.
// Busy alone decides nothing, as its rows turn on the window at the corner.
const std::vector<FullScreenCase>& FullScreenCases() {
    CornerWindow maximizedEditor;
    maximizedEditor.caption = maximizedEditor.maximized = true;
    CornerWindow captioned;
    captioned.caption = true;
    CornerWindow maximizedPopup;
    maximizedPopup.maximized = true;
    CornerWindow elsewhere;
    elsewhere.otherMonitor = true;
    CornerWindow overlay;
    overlay.exStyle = kOverlay;
    CornerWindow clickThrough;
    clickThrough.exStyle = kLayered | kTransparent;
    CornerWindow cloaked;
    cloaked.cloaked = true;
    // Wine answers "accepts notifications" whatever runs, and cloaks no
    // window (no DWM); its panel is not in the table's scene.
    static const std::vector<FullScreenCase> cases = {
        {"a caption-less window over the whole monitor", true, Popup(), false, false, false, false, true, true},
        {"a maximized window with its caption", true, maximizedEditor, false, false, false, false, true, false},
        {"a maximized caption-less window", true, maximizedPopup, false, false, false, false, true, false},
        {"a caption-less window one pixel short on the left", true, ShortOn(Edge::Left), false, false, false, false,
         true, false},
        {"a caption-less window one pixel short at the top", true, ShortOn(Edge::Top), false, false, false, false,
         true, false},
        {"a caption-less window one pixel short on the right", true, ShortOn(Edge::Right), false, false, false, false,
         true, false},
        {"a caption-less window one pixel short at the bottom", true, ShortOn(Edge::Bottom), false, false, false,
         false, true, false},
        {"a captioned window of the monitor's size", true, captioned, false, false, false, false, true, false},
        {"the desktop", false, {}, false, false, false, false, true, false},
        {"a full-screen window on the other monitor", true, elsewhere, false, false, false, false, true, false},
        {"a full-screen window at the corner, the user typing in another", true, Popup(), false, true, false, false,
         true, true},
        {"an overlay over the desktop", true, overlay, false, false, false, false, true, false},
        {"an overlay over a full-screen window", true, overlay, true, false, false, false, true, true},
        {"a click-through window over a full-screen window", true, clickThrough, true, false, false, false, true,
         true},
        {"a cloaked full-screen window over the desktop", true, cloaked, false, false, false, false, false, false},
        {"a cloaked window over a full-screen window", true, cloaked, true, false, false, false, false, true},
        {"the panel over a full-screen window", true, Popup(), false, false, true, false, false, true},
        {"busy, with the desktop", false, {}, false, false, false, true, false, false},
        {"busy, with a captioned window", true, maximizedEditor, false, false, false, true, false, false},
        {"busy, with a full-screen window on the other monitor", true, elsewhere, false, false, false, true, false,
         false},
        {"busy, with a caption-less window over the whole monitor", true, Popup(), false, false, false, true, false,
         true},
    };
    // The static vector is built on the first call from copies of the local windows, so the
    // reference stays valid after they are gone, and later calls return the same table.
    return cases;
}
