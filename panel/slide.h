// The hot-corner slide controller: the panel waits beyond the right edge
// of the screen and slides in 50 twips per poll while the pointer is in
// the bottom-right corner, and out 50 twips per slide-out tick otherwise.
// The screen is the monitor at the desk's bottom-right corner, the one
// where the pointer stops (CornerMonitor); beyond its right edge lies no
// monitor. Where a taskbar is docked at that edge, the panel docks left of
// it, at the work area's right edge.
#pragma once

#include <cstdint>
#include <vector>

#include "system/windows_shell.h"
#include "toolkit/kept.h"
#include "toolkit/toolkit.h"

class Form1;

namespace slide {

constexpr float kStep = 50;         // twips per slide step
constexpr double kCornerMargin = 50;  // pixels
constexpr int32_t kStartOffset = 500;  // twips above the screen's bottom

// Puts the panel just beyond the right edge, 500 twips above the bottom.
void Place(Form1& form);
// Timer1, every 10 ms: looks at the pointer.
void Poll(Form1& form);
// Timer2: one step in.
void SlideInStep(Form1& form);
// Timer3: one step out, at the width of the button column; once parked,
// an active panel hands the activation on.
void SlideOutStep(Form1& form);

// The corner's screen: in twips, the right edge of its work area (where
// the panel docks; the screen's own right edge with no taskbar there) and
// its bottom edge; in pixels, the monitor the pointer must be on; in
// twips, that monitor's right edge, beyond which the panel parks. Right
// and bottom are edges in the desk's coordinates, so that on the primary
// monitor alone they are the screen's width and height.
struct Corner {
    float workRight = 0;
    float bottom = 0;
    sys::PixelEdges monitor;
    float right = 0;
};

// The monitor at the desk's bottom-right corner, where the pointer stops:
// of all, the one with the greatest right edge, and among those the one
// with the greatest bottom. With no monitor listed, a 1024 x 768 one at 0, 0.
tk::Monitor CornerMonitor(const std::vector<tk::Monitor>& monitors);
// The corner's screen as the toolkit lists the monitors now: what
// placing, polling and sliding go by.
Corner FindCorner(const tk::Runtime& runtime);

// Whether the pointer (pixels) is in the corner for a panel of the given
// outer size (twips), at the given factors.
bool InCorner(int32_t x, int32_t y, const Corner& corner, float tx, float ty, float formW, float formH);

// Whether a full-screen program is what the user sees at the point (the
// pointer, in the corner) of the monitor (pixels): the topmost window
// there other than `own` and the windows the user can neither see nor
// click (hidden, cloaked, click-through, or a layered one that never takes
// the activation: a graphics vendor's overlay over the whole monitor),
// caption-less, not maximized, covering the whole monitor, and neither the
// desktop nor the shell's own desktop windows; or, where the shell tells
// (Vista on), a Direct3D full screen or presentation mode. The shell's
// "busy" alone never counts: it is said for the whole session, whatever
// monitor the program is on, and stays so for good on some machines.
// Whichever window has the foreground does not count either: a video may
// play full screen on the corner's monitor while the user types on the
// other one. The checks go cheapest first (under Wine each read of
// another program's window is a round trip to its server; the desktop's
// handle costs none), the class name and the cloaking last, only once all
// else says full screen.
bool FullScreenAt(sys::Windows& windows, sys::Handle own, const sys::PixelEdges& monitor, sys::Point at);

// FullScreenAt as the poll asks it, at every poll while the pointer is in
// the corner. The answer is kept for kKeptMs at most, and forgotten at
// once when the panel's count of changes moves (it moves, shows, hides or
// changes activation: a program that comes to the front takes the
// activation from an active panel) or the corner's monitor changes. A
// kept "full screen" only holds the panel back a little longer; a kept
// "no" serves only a poll that changes nothing (the panel docked, shown,
// active, nothing over it): one that would raise, show or bring in the
// panel asks afresh, so nothing comes up over a program that has just
// gone full screen.
class KeptFullScreen {
public:
    bool Ask(Form1& form, const sys::PixelEdges& monitor, sys::Point at, bool changesNothing);

private:
    tk::Kept<bool> answer_;
    sys::PixelEdges monitor_;
};

}  // namespace slide
