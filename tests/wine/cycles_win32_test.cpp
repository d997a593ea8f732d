// A thousand visits to the options window on real windows and the real
// platform, each ended with "&Aceptar" or "&Cancelar": nothing the program
// holds may grow with the visits but its process list, and that stops at
// its cap. The settings file goes to a folder of this test's own.
//
// Wine answers 0 to GetProcessHandleCount and GetGuiResources, so the
// counts are also taken by looking: kernel handles by probing every handle
// value, GDI objects in the handle table Wine keeps for the process, USER
// objects as this thread's windows plus the icons and menus the process
// owns. A first test checks that each count sees what is made and freed.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/program.h"
#include "dialogs/form2.h"
#include "dialogs/form3.h"
#include "tests/wine/test_backend.h"
#include "system/text16.h"
#include "system/win32/system.h"
#include "settings/autostart.h"

#include <windows.h>
#include <psapi.h>

namespace {

HWND Hwnd(sys::Handle h) { return reinterpret_cast<HWND>(static_cast<uintptr_t>(h)); }

int TestDpi() {
    const char* env = std::getenv("TALVORA_TEST_DPI");
    return env && *env ? std::atoi(env) : 96;
}

bool UnderWine() { return GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version") != nullptr; }

// The real platform, but the executable lies in the test's folder, and each
// process walk ends with filler entries and one named like the program, so
// that the list reaches its cap within the run and the executable is found.
class CyclesSystem : public sys::Win32System {
public:
    std::string ownPath;
    int fillers = 0;

    std::u16string OwnExecutablePath() override { return sys::Utf16(ownPath); }
    bool FirstProcess(sys::Handle snapshot, sys::ProcessEntry32* entry) override {
        extra_ = 0;
        return Win32System::FirstProcess(snapshot, entry) || Extra(entry);
    }
    bool NextProcess(sys::Handle snapshot, sys::ProcessEntry32* entry) override {
        if (extra_ == 0 && Win32System::NextProcess(snapshot, entry)) return true;
        return Extra(entry);
    }

private:
    bool Extra(sys::ProcessEntry32* entry) {
        if (extra_ > fillers) return false;
        std::string name = extra_ < fillers ? "relleno" + std::to_string(extra_) + ".exe" : "talvo.exe";
        ++extra_;
        std::memset(entry->szExeFile, 0, sizeof entry->szExeFile);
        std::memcpy(entry->szExeFile, name.data(), name.size());
        return true;
    }
    int extra_ = 0;
};

// --- counting -------------------------------------------------------------

// Wine's GDI_HANDLE_ENTRY; the table (PEB GdiSharedHandleTable, at 0x94 in
// a 32-bit PEB) has 0x10000 of them, and a non-zero type marks one in use.
struct GdiEntry {
    uint64_t object;
    uint32_t owner;
    uint16_t unique;
    uint8_t type;
    uint8_t flags;
    uint64_t user;
};
static_assert(sizeof(GdiEntry) == 24, "Wine's GDI_HANDLE_ENTRY");

const GdiEntry* WineGdiTable() {
    if (!UnderWine()) return nullptr;
    const uint8_t* peb = nullptr;
    __asm__("movl %%fs:0x30, %0" : "=r"(peb));
    return *reinterpret_cast<const GdiEntry* const*>(peb + 0x94);
}

BOOL CALLBACK CountChild(HWND, LPARAM count) {
    ++*reinterpret_cast<DWORD*>(count);
    return TRUE;
}
BOOL CALLBACK CountTop(HWND window, LPARAM count) {
    ++*reinterpret_cast<DWORD*>(count);
    EnumChildWindows(window, CountChild, count);
    return TRUE;
}

struct Counts {
    DWORD handleCount = 0, gdiResources = 0, userResources = 0;  // what the API answers
    DWORD handles = 0, gdi = 0, windows = 0, icons = 0, menus = 0;  // what is found
    SIZE_T workingSet = 0, pagefile = 0, heap = 0;                 // bytes

    DWORD user() const { return windows + icons + menus; }
};

Counts Measure() {
    Counts c;
    HANDLE self = GetCurrentProcess();
    GetProcessHandleCount(self, &c.handleCount);
    c.gdiResources = GetGuiResources(self, GR_GDIOBJECTS);
    c.userResources = GetGuiResources(self, GR_USEROBJECTS);

    // Kernel handles are multiples of 4, handed out lowest first.
    for (uintptr_t value = 4; value < 0x10000; value += 4) {
        DWORD flags;
        c.handles += GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags) != FALSE;
    }
    if (const GdiEntry* table = WineGdiTable()) {
        for (int i = 0; i < 0x10000; ++i) c.gdi += table[i].type != 0;
    }
    EnumThreadWindows(GetCurrentThreadId(), CountTop, reinterpret_cast<LPARAM>(&c.windows));
    // USER handles: even values from 0x20 up; a handle of another process
    // is refused, so only our own icons and menus answer.
    for (uintptr_t value = 0x20; value < 0x10000; value += 2) {
        if (IsMenu(reinterpret_cast<HMENU>(value))) ++c.menus;
        ICONINFO info;
        if (GetIconInfo(reinterpret_cast<HICON>(value), &info)) {
            ++c.icons;
            if (info.hbmColor) DeleteObject(info.hbmColor);
            if (info.hbmMask) DeleteObject(info.hbmMask);
        }
    }

    // Bytes allocated in every heap of the process, resident or not.
    HANDLE heaps[64];
    DWORD nHeaps = GetProcessHeaps(64, heaps);
    for (DWORD h = 0; h < nHeaps && h < 64; ++h) {
        PROCESS_HEAP_ENTRY entry{};
        HeapLock(heaps[h]);
        while (HeapWalk(heaps[h], &entry)) {
            if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) c.heap += entry.cbData;
        }
        HeapUnlock(heaps[h]);
    }

    PROCESS_MEMORY_COUNTERS m{};
    m.cb = sizeof m;
    GetProcessMemoryInfo(self, &m, sizeof m);
    c.workingSet = m.WorkingSetSize;
    c.pagefile = m.PagefileUsage;
    return c;
}

void Print(const char* when, int visit, int listCount, const Counts& c) {
    std::printf("[cycles] %-10s visit %4d list %5d | handles %lu (API %lu) | GDI %lu (API %lu) | USER %lu = %lu "
                "windows + %lu icons + %lu menus (API %lu) | heap %lu KB, working set %lu KB, pagefile %lu KB\n",
                when, visit, listCount, c.handles, c.handleCount, c.gdi, c.gdiResources, c.user(), c.windows, c.icons,
                c.menus, c.userResources, static_cast<unsigned long>(c.heap / 1024),
                static_cast<unsigned long>(c.workingSet / 1024),
                static_cast<unsigned long>(c.pagefile / 1024));
}

std::string TestFolder() {
    char base[MAX_PATH];
    GetTempPathA(MAX_PATH, base);
    std::string dir = std::string(base) + "talvora-cycles-" + std::to_string(GetCurrentProcessId()) + "\\";
    CreateDirectoryA(dir.c_str(), nullptr);
    return dir;
}

struct Cycles : ::testing::Test {
    CyclesSystem system;
    win32_test::TestBackend backend{system};
    tk::Runtime runtime{backend};
    Program program{runtime, system};
    std::string folder = TestFolder();

    void TearDown() override {
        autostart::Unregister(system);
        DeleteFileA((folder + "Settings.kvr").c_str());
        RemoveDirectoryA(folder.c_str());
    }
};

}  // namespace

TEST(LeakCounters, SeeWhatIsMadeAndFreed) {
    struct Objects {
        HANDLE events[50];
        HBRUSH brushes[50];
        HMENU menus[20];
        HICON icons[20];
        HWND window;
        void* blocks[100];
        void Make() {
            for (void*& b : blocks) b = std::malloc(1000);
            BYTE andBits[32 * 32 / 8] = {}, xorBits[32 * 32 / 8] = {};
            for (HANDLE& e : events) e = CreateEventA(nullptr, FALSE, FALSE, nullptr);
            for (HBRUSH& b : brushes) b = CreateSolidBrush(RGB(1, 2, 3));
            for (HMENU& m : menus) m = CreatePopupMenu();
            for (HICON& i : icons) i = CreateIcon(GetModuleHandleA(nullptr), 32, 32, 1, 1, andBits, xorBits);
            window = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        }
        void Free() {
            for (HANDLE e : events) CloseHandle(e);
            for (HBRUSH b : brushes) DeleteObject(b);
            for (HMENU m : menus) DestroyMenu(m);
            for (HICON i : icons) DestroyIcon(i);
            DestroyWindow(window);
            for (void* b : blocks) std::free(b);
        }
    } objects;
    // The first window of a thread brings the thread's own helpers with
    // it, and they go with its last: one window stays for the whole test.
    HWND keeper = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    objects.Make();
    objects.Free();

    Counts before = Measure();
    objects.Make();
    Counts made = Measure();
    EXPECT_EQ(made.handles, before.handles + 50);
    if (UnderWine()) {
        EXPECT_GE(made.gdi, before.gdi + 50);  // and the icons' bitmaps
    }
    EXPECT_EQ(made.menus, before.menus + 20);
    EXPECT_EQ(made.icons, before.icons + 20);
    EXPECT_EQ(made.windows, before.windows + 1);
    EXPECT_GE(made.heap, before.heap + 100 * 1000);
    objects.Free();
    Counts freed = Measure();
    EXPECT_EQ(freed.handles, before.handles);
    EXPECT_EQ(freed.gdi, before.gdi);
    EXPECT_EQ(freed.user(), before.user());
    EXPECT_LE(freed.heap, before.heap + 1024);
    DestroyWindow(keeper);
}

TEST_F(Cycles, AThousandAcceptsAndCancelsGrowNothingButTheListToItsCap) {
    // Nothing here depends on the DPI; one run of the slow part is enough.
    if (TestDpi() != 96) GTEST_SKIP() << "run at 96 DPI only";
    constexpr int kVisits = 1000;
    system.ownPath = folder + "talvo.exe";
    system.fillers = 100;  // about 110 entries a walk: the cap after some 300 visits
    runtime.Dispatch([this] { program.Start(); });
    Form2& form = *program.form2.IfLoaded();
    const tk::ListBox& list = program.form3.IfLoaded()->lstApp4;

    // Accepts go through every pair of boxes; each cancel is given the
    // other values and must bring back what the accept before it stored.
    int stored[2] = {form.Check1[0]->Value(), form.Check1[1]->Value()};
    auto visit = [&](int i) {
        runtime.Dispatch([&] { form.SetVisible(true); });
        // Painting costs Wine some 20 ms a time: every tenth visit is drawn.
        if (i % 10 == 0) backend.PumpFor(0, nullptr);
        bool accept = i % 2 == 0;
        int pair = (i / 2) % 4;
        int icon = accept ? pair & 1 : 1 - stored[0];
        int run = accept ? pair >> 1 : 1 - stored[1];
        runtime.Dispatch([&] {
            form.Check1[0]->SetValue(icon);
            form.Check1[1]->SetValue(run);
        });
        SendMessageA(Hwnd((accept ? form.Command5 : form.Command6).hWnd()), BM_CLICK, 0, 0);
        backend.PumpFor(0, nullptr);
        ASSERT_FALSE(form.Visible()) << "visit " << i;
        if (accept) {
            stored[0] = icon;
            stored[1] = run;
        }
        ASSERT_EQ(form.Check1[0]->Value(), stored[0]) << "visit " << i;
        ASSERT_EQ(form.Check1[1]->Value(), stored[1]) << "visit " << i;
    };

    DWORD started = GetTickCount();
    int i = 0;
    for (; i < 20; ++i) ASSERT_NO_FATAL_FAILURE(visit(i));  // caches filled once
    Counts warm = Measure();
    Print("warmed up", i, list.ListCount(), warm);

    while (list.ListCount() < tk::ListBox::kMaxItems && i < kVisits) ASSERT_NO_FATAL_FAILURE(visit(i++));
    ASSERT_EQ(list.ListCount(), tk::ListBox::kMaxItems) << "the cap was not reached in " << kVisits << " visits";
    for (int more = 0; more < 50; ++more) ASSERT_NO_FATAL_FAILURE(visit(i++));
    Counts capped = Measure();
    Print("at the cap", i, list.ListCount(), capped);
    int atCap = kVisits - i;

    while (i < kVisits) ASSERT_NO_FATAL_FAILURE(visit(i++));
    Counts end = Measure();
    Print("at the end", i, list.ListCount(), end);
    std::printf("[cycles] %d visits in %lu ms\n", i, static_cast<unsigned long>(GetTickCount() - started));

    // A leak would grow with the 980 visits after the warm-up.
    EXPECT_LE(end.handles, warm.handles + 5);
    EXPECT_LE(end.handleCount, warm.handleCount + 5);
    EXPECT_LE(end.gdi, warm.gdi + 5);
    EXPECT_LE(end.gdiResources, warm.gdiResources + 5);
    EXPECT_LE(end.user(), warm.user() + 5);
    EXPECT_LE(end.userResources, warm.userResources + 5);
    EXPECT_EQ(end.windows, warm.windows);

    // Up to the cap the list takes memory with every walk, and the heap
    // measure sees it; after the cap the memory must level off. A leak of
    // 40 bytes a visit adds 25 KB of heap over 650 visits; the pages in
    // use may move by some of the allocator's own.
    ASSERT_GE(atCap, 500) << "too few visits at the cap to judge";
    EXPECT_GE(capped.heap, warm.heap + 256 * 1024);
    EXPECT_LE(end.heap, capped.heap + 16 * 1024);
    EXPECT_LE(end.pagefile, capped.pagefile + 128 * 1024);
    EXPECT_LE(end.workingSet, capped.workingSet + 128 * 1024);

    // The newest walk stands whole at the end of the list.
    EXPECT_EQ(list.List(list.ListCount() - 1), "talvo.exe");
    EXPECT_EQ(list.List(list.ListCount() - 2), "relleno" + std::to_string(system.fillers - 1) + ".exe");
}
