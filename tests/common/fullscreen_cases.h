// Whether a full-screen program is what the user sees at the corner, over
// a table of desks: natively on the fake's windows, and under Wine on real
// windows made for the case (those Wine can show).
#pragma once

#include <cstdint>
#include <vector>

enum class Edge { None, Left, Top, Right, Bottom };

// The window at the corner, on a monitor of W x H pixels at 0, 0; the
// corner's point is 20 pixels in from its bottom-right pixel.
struct CornerWindow {
    bool caption = false;       // WS_OVERLAPPEDWINDOW, else WS_POPUP
    bool maximized = false;     // shown maximized
    Edge shortOn = Edge::None;  // one pixel short of the monitor there
    bool otherMonitor = false;  // over the monitor left of the corner's instead
    uint32_t exStyle = 0;
    bool cloaked = false;  // DWMWA_CLOAKED
};

struct FullScreenCase {
    const char* what;
    bool window;  // else the desktop alone
    CornerWindow front;
    bool fullScreenBelow;  // a caption-less window over the whole monitor lies below it
    bool typingElsewhere;  // the foreground is a small captioned window away from the corner
    bool panelInFront;     // the panel itself stands at the corner, above it all
    bool busy;             // the shell says QUNS_BUSY
    bool onWine;           // Wine shows it; else the fake alone can
    bool fullScreen;
};

const std::vector<FullScreenCase>& FullScreenCases();

// Takes a pixel off the given edge of a left-top-right-bottom rectangle
// (the fake's edges or the platform's RECT).
template <typename Edges>
void ShortenOn(Edge edge, Edges& r) {
    switch (edge) {
        case Edge::Left: r.left += 1; break;
        case Edge::Top: r.top += 1; break;
        case Edge::Right: r.right -= 1; break;
        case Edge::Bottom: r.bottom -= 1; break;
        case Edge::None: break;
    }
}
