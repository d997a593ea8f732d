// The slide controller over arbitrary pointer moves and timer ticks.
// Input: a screen (3 bytes), then pairs of bytes: pointer moves and waits.
#include <cstddef>
#include <cstdint>

#include "fuzz_program.h"
#include "panel/slide.h"

namespace {

// A place in twips as the window reads it back, on whole pixels.
float Snap(FuzzProgram& f, float twips) {
    float t = f.runtime.TwipsPerPixelX();
    return tk::PixelsToTwips(tk::TwipsToPixels(twips, t), t);
}

void CheckParkedOrSliding(FuzzProgram& f, float w) {
    Form1& form = f.program.form1.Get();
    float in = w - form.PanelLeftValue();
    FUZZ_CHECK(in >= 0 && in <= 300);
    FUZZ_CHECK(static_cast<int>(in) % 50 == 0 && in == static_cast<float>(static_cast<int>(in)));
    FUZZ_CHECK(form.Left() == Snap(f, form.PanelLeftValue()));
    FUZZ_CHECK(form.Width() == Snap(f, 780) || form.Width() == Snap(f, 255));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    static const int kDpis[] = {96, 120, 144};
    int32_t width = 640 + data[0] * 8;
    int32_t height = 480 + data[1] * 6;
    FuzzProgram f;
    f.backend.SetScreen(width, height, kDpis[data[2] % 3]);
    f.system.processes = {"talvo.exe"};
    f.system.cursor = {0, 0};
    f.backend.Run([&] { f.program.Start(); });
    FUZZ_CHECK(!f.backend.Ended());
    float w = slide::FindCorner(f.runtime).right;

    for (size_t i = 3; i + 1 < size; i += 2) {
        uint8_t op = data[i], arg = data[i + 1];
        switch (op % 4) {
            case 0:  // into the corner, somewhere near it
                f.system.cursor = {width - 1 - arg % 120, height - 1 - arg / 2};
                break;
            case 1:  // anywhere
                f.system.cursor = {arg * width / 256, (255 - arg) * height / 256};
                break;
            case 2:  // a few milliseconds
                f.backend.Advance(arg % 16);
                break;
            default:  // a long while
                f.backend.Advance(arg);
                break;
        }
        CheckParkedOrSliding(f, w);
    }
    // Kept away long enough, the panel parks at the edge.
    f.system.cursor = {0, 0};
    f.backend.Advance(100);
    CheckParkedOrSliding(f, w);
    FUZZ_CHECK(f.program.form1->PanelLeftValue() == w);
    FUZZ_CHECK(f.program.form1->Left() == w);
    return 0;
}
