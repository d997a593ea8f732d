// The whole program on the headless backend and the fake platform, with
// the helpers the unit tests share.
#pragma once

#include <gtest/gtest.h>

#include "panel/slide.h"
#include "tests/common/headless_program.h"

struct ProgramFixture : HeadlessProgram {
    ProgramFixture() { system.processes = {"[System Process]", "explorer.exe", "talvo.exe"}; }

    void Start() { backend.Run([this] { program.Start(); }); }
    Form1& form1() { return *program.form1.IfLoaded(); }
    Form2& form2() { return *program.form2.IfLoaded(); }
    Form3& form3() { return *program.form3.IfLoaded(); }

    // Pointer in pixels, screen coordinates.
    void PointerAt(int32_t x, int32_t y) { system.cursor = {x, y}; }
    void PointerInCorner() {
        sys::PixelEdges b = slide::CornerMonitor(backend.Screen().monitors).bounds;
        PointerAt(b.right - 1, b.bottom - 1);
    }
    void PointerAway() { PointerAt(0, 0); }
    float ScreenW() { return slide::FindCorner(runtime).right; }
    float ScreenH() { return slide::FindCorner(runtime).bottom; }
    // A place in twips as a window reads it back: on whole pixels.
    float SnapX(float twips) {
        float t = runtime.TwipsPerPixelX();
        return tk::PixelsToTwips(tk::TwipsToPixels(twips, t), t);
    }
    float SnapY(float twips) {
        float t = runtime.TwipsPerPixelY();
        return tk::PixelsToTwips(tk::TwipsToPixels(twips, t), t);
    }
};
