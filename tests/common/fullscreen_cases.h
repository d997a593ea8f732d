// Whether a full-screen program is in front, over a table of foreground
// windows: natively on the fake's windows, and under Wine on real windows
// made for the case and brought to the foreground.
#pragma once

#include <vector>

struct FullScreenCase {
    const char* what;
    bool caption;    // WS_OVERLAPPEDWINDOW, else WS_POPUP
    bool maximized;  // shown maximized (a caption's window reaches beyond the edges)
    int shortBy;     // pixels short of the monitor's bottom edge
    bool desktop;    // the desktop itself is in the foreground
    bool fullScreen;
};

const std::vector<FullScreenCase>& FullScreenCases();
