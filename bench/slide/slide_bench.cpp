// Time from the pointer reaching the bottom-right corner to the panel
// docked, on the real program (real windows, timers and message loop),
// against a reference window in the same process that takes one 50-twip
// step at each tick of a 10 ms platform timer, the fastest the design
// allows. Only the pointer is the bench's: both read the same position,
// which the bench moves at a moment unrelated to either timer.
//
//     slide_bench.exe [SAMPLES]
//
// Prints "talvo_ms X" and "ref_ms X" (medians), then "ratio R"; exits 1
// when the panel did not dock or park.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "app/program.h"
#include "bench/bench_support.h"
#include "panel/form1.h"
#include "panel/slide.h"
#include "tests/wine/test_backend.h"

#include <windows.h>

namespace {

sys::Point g_pointer;

// The real platform; the pointer is the bench's.
class BenchSystem : public bench::RedirectedSystem {
public:
    using RedirectedSystem::RedirectedSystem;
    bool GetCursorPos(sys::Point* point) override {
        *point = g_pointer;
        return true;
    }
};

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The reference: a borderless window parked beyond the right edge that
// steps 50 twips left per 10 ms tick while the pointer is in the corner,
// and goes straight back when it is not.
struct Reference {
    HWND hwnd = nullptr;
    float tpp = 15;
    float screenW = 0;
    float left = 0;
    int top = 0, width = 0, height = 0;

    bool InCorner() const {
        return g_pointer.x >= GetSystemMetrics(SM_CXSCREEN) - 50 && g_pointer.y >= GetSystemMetrics(SM_CYSCREEN) - 50;
    }
    void Place() {
        SetWindowPos(hwnd, nullptr, static_cast<int>(left / tpp + 0.5f), top, width, height,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
    void Tick() {
        if (InCorner()) {
            if (left > screenW - 255) {
                left -= 50;
                Place();
            }
        } else if (left < screenW) {
            left = screenW;
            Place();
        }
    }
    bool Docked() const { return left <= screenW - 300; }
    bool Parked() const { return left >= screenW; }
};

Reference* g_reference = nullptr;

LRESULT CALLBACK ReferenceProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_TIMER && g_reference) {
        g_reference->Tick();
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wp, lp);
}

}  // namespace

int main(int argc, char** argv) {
    int samples = argc > 1 ? std::max(1, std::atoi(argv[1])) : 40;
    std::string folder = bench::MakeTempFolder("slide");

    BenchSystem system(folder + "talvo.exe");
    win32_test::TestBackend backend(system);
    tk::Runtime runtime(backend);
    int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    const sys::Point away{sw / 2, sh / 2}, corner{sw - 1, sh - 1};
    g_pointer = away;
    Program program(runtime, system);
    runtime.Dispatch([&program] { program.Start(); });
    Form1& panel = program.form1.Get();
    float tpp = runtime.TwipsPerPixelX();
    float w = slide::FindCorner(runtime).right;

    Reference ref;
    g_reference = &ref;
    ref.tpp = tpp;
    ref.screenW = w;
    ref.left = w;
    ref.top = sh - 150;
    ref.width = tk::TwipsToPixels(255, tpp);
    ref.height = 100;
    WNDCLASSA wc{};
    wc.lpfnWndProc = ReferenceProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "SlideReference";
    RegisterClassA(&wc);
    ref.hwnd = CreateWindowExA(WS_EX_TOOLWINDOW, "SlideReference", "SlideReference", WS_POPUP, sw, ref.top, ref.width,
                               ref.height, nullptr, nullptr, wc.hInstance, nullptr);
    ShowWindow(ref.hwnd, SW_SHOWNOACTIVATE);
    SetTimer(ref.hwnd, 1, 10, nullptr);

    int failures = 0;
    auto parkedPanel = [&] { return panel.PanelLeftValue() >= w && !panel.Timer2.Enabled() && !panel.Timer3.Enabled(); };
    auto dockedPanel = [&] { return panel.PanelLeftValue() <= w - 300; };
    // One sample: park, wait a while unrelated to the timers, pointer into
    // the corner, time until docked.
    auto sample = [&](const std::function<bool()>& parked, const std::function<bool()>& docked, int phase) {
        g_pointer = away;
        if (!backend.PumpFor(3000, parked)) return -1.0;
        backend.PumpFor(static_cast<uint32_t>(20 + phase), nullptr);
        g_pointer = corner;
        double start = bench::NowMs();
        if (!backend.PumpFor(3000, docked)) return -1.0;
        return bench::NowMs() - start;
    };

    std::vector<double> talvo, reference;
    for (int i = 0; i < samples; ++i) {
        int phase = (i * 7) % 10;  // spread over a poll's period
        double t = sample(parkedPanel, dockedPanel, phase);
        double r = sample([&] { return ref.Parked(); }, [&] { return ref.Docked(); }, phase);
        if (t < 0 || r < 0) {
            std::printf("FAIL sample %d: %s did not dock or park\n", i, t < 0 ? "the panel" : "the reference");
            ++failures;
            break;
        }
        talvo.push_back(t);
        reference.push_back(r);
    }
    if (!talvo.empty()) {
        double tm = Median(talvo), rm = Median(reference);
        std::printf("talvo_runs_ms");
        for (double t : talvo) std::printf(" %.1f", t);
        std::printf("\nref_runs_ms");
        for (double t : reference) std::printf(" %.1f", t);
        std::printf("\ntalvo_ms %.3f\nref_ms %.3f\nratio %.3f\n", tm, rm, rm > 0 ? tm / rm : 0.0);
    }
    std::fflush(stdout);
    DeleteFileA((folder + "Settings.kvr").c_str());
    RemoveDirectoryA(folder.c_str());
    ExitProcess(failures ? 1 : 0);
}
