// The hot-corner slide controller: the panel waits beyond the right edge
// of the screen and slides in 50 twips per poll while the pointer is in
// the bottom-right corner, and out 50 twips per slide-out tick otherwise.
#pragma once

#include <cstdint>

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

// Whether the pointer (pixels) is in the corner for a panel of the given
// outer size, on a screen of the given size (twips) and factors.
bool InCorner(int32_t x, int32_t y, float screenW, float screenH, float tx, float ty, float formW, float formH);

}  // namespace slide
