// The message loop: keyboard handling on the way to the windows, the
// timers, and the short timers the loop keeps on time itself.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

#include "toolkit/win32/backend.h"
#include "win32/check.h"
#include "toolkit/win32/peers.h"

namespace tk {

// The platform's timers tick no faster than every 10 ms.
constexpr uint32_t kPlatformTimerMinimum = 10;

double NowMs() {
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f{};
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    return frequency.QuadPart > 0 ? static_cast<double>(now.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart)
                                  : static_cast<double>(GetTickCount());
}

Win32TimerPeer::Win32TimerPeer(Win32State& st, Timer& timer) : st_(st), timer_(timer), id_(st.nextTimerId++) {
    st_.timers[id_] = this;
    Sync();
}

Win32TimerPeer::~Win32TimerPeer() {
    if (armed_) KillTimer(st_.app, id_);
    st_.RemoveFine(this);
    st_.timers.erase(id_);
}

// Arms, re-arms or stops only on a real change, so a repeated Sync never
// restarts a running interval. A short timer also has the platform's
// timer: it keeps ticking, at the platform's pace, in modal loops (message
// boxes, menus) that are not the toolkit's.
// While nobody can use the session the platform timer is stopped, the
// timer's Enabled kept (Win32State::Notice).
void Win32TimerPeer::Sync() {
    bool want = timer_.Enabled() && timer_.Interval() > 0 && !st_.presence.Away();
    if (want && (!armed_ || armedInterval_ != timer_.Interval())) {
        uint32_t interval = timer_.Interval();
        // A coalescable timer lets the platform wake the processor for it
        // together with others due within a tenth of its interval; short
        // timers keep their time.
        if (st_.setCoalescableTimer && interval >= kPlatformTimerMinimum) {
            armed_ = st_.setCoalescableTimer(st_.app, id_, interval, nullptr, std::max<ULONG>(1, interval / 10)) != 0;
        } else {
            armed_ = SetTimer(st_.app, id_, interval, nullptr) != 0;
        }
        TALVORA_CHECK(armed_, "SetTimer failed");
        armedInterval_ = timer_.Interval();
        due_ = NowMs() + armedInterval_;
        if (armed_ && armedInterval_ < kPlatformTimerMinimum) {
            st_.AddFine(this);
        } else {
            st_.RemoveFine(this);
        }
    } else if (!want && armed_) {
        KillTimer(st_.app, id_);
        armed_ = false;
        st_.RemoveFine(this);
    }
}

// A short timer fires only when its own interval has passed, whichever of
// the platform's WM_TIMER and the loop comes first.
void Win32TimerPeer::Tick(bool fromLoop) {
    if (armedInterval_ < kPlatformTimerMinimum) {
        double now = NowMs();
        if (now < due_) return;
        due_ = now + armedInterval_;
    } else if (fromLoop) {
        return;
    }
    Timer& t = timer_;
    t.Owner().GetRuntime().Dispatch([&t] { t.Fire(); });
}

void Win32TimerPeer::TickNow() {
    due_ = NowMs() + armedInterval_;
    Timer& t = timer_;
    t.Owner().GetRuntime().Dispatch([&t] { t.Fire(); });
}

void Win32State::Notice(SessionNotice notice) {
    if (!presence.Apply(notice)) return;
    // In the order they were made, as the platform's timers due together.
    std::vector<Win32TimerPeer*> peers;
    for (auto& entry : timers) peers.push_back(entry.second);
    std::sort(peers.begin(), peers.end(), [](auto* a, auto* b) { return a->Id() < b->Id(); });
    for (Win32TimerPeer* p : peers) p->Sync();
    if (presence.Away()) return;
    // Back: a poll at once, not one interval later. A tick may stop or
    // destroy timers.
    for (Win32TimerPeer* p : peers) {
        auto it = timers.find(p->Id());
        if (it != timers.end() && it->second == p && p->Armed()) p->TickNow();
    }
}

namespace {

// WM_WTSSESSION_CHANGE's codes.
std::optional<SessionNotice> SessionNoticeOf(WPARAM code) {
    switch (code) {
        case 1:  // WTS_CONSOLE_CONNECT
        case 3:  // WTS_REMOTE_CONNECT
            return SessionNotice::Connected;
        case 2:  // WTS_CONSOLE_DISCONNECT
        case 4:  // WTS_REMOTE_DISCONNECT
            return SessionNotice::Disconnected;
        case 7:  // WTS_SESSION_LOCK
            return SessionNotice::Locked;
        case 8:  // WTS_SESSION_UNLOCK
            return SessionNotice::Unlocked;
        default:
            return std::nullopt;
    }
}

// POWERBROADCAST_SETTING, which PBT_POWERSETTINGCHANGE points to.
struct PowerSetting {
    GUID setting;
    DWORD length;
    BYTE data[1];
};

// The display's state, 0 off, 1 on, 2 dimmed (still seen).
std::optional<SessionNotice> DisplayNoticeOf(LPARAM lp) {
    const auto* p = reinterpret_cast<const PowerSetting*>(lp);
    if (!p || p->length < sizeof(DWORD)) return std::nullopt;
    // Windows 8 on tells of this session's display; Vista and 7 of the
    // console's monitor, and a remote session is seen on another screen
    // whatever that one does. The console's display state (Windows 8 on)
    // is the physical console's alone: never listened to, and nothing to a
    // remote session whose host screen is dark.
    bool session = std::memcmp(&p->setting, &GUID_SESSION_DISPLAY_STATUS, sizeof(GUID)) == 0;
    if (!session && std::memcmp(&p->setting, &GUID_MONITOR_POWER_ON, sizeof(GUID)) != 0) return std::nullopt;
    if (!session && GetSystemMetrics(SM_REMOTESESSION)) return std::nullopt;
    DWORD state = 0;
    std::memcpy(&state, p->data, sizeof state);
    return state == 0 ? SessionNotice::DisplayOff : SessionNotice::DisplayOn;
}

constexpr UINT kWmWtsSessionChange = 0x02B1;
constexpr WPARAM kPbtPowerSettingChange = 0x8013;

}  // namespace

// ---------------------------------------------------------------------------
// The application window: timers and the shell's broadcast

LRESULT CALLBACK AppProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    // It owns every form: closing it would take them all down.
    if (msg == WM_CLOSE) return 0;
    auto* st = reinterpret_cast<Win32State*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    // Nothing is attached while the window is being made.
    if (!st) return DefWindowProcA(hwnd, msg, wp, lp);
    // Its number is registered at run time, so it can be no case below.
    if (st->taskbarCreated != 0 && msg == st->taskbarCreated && st->runtime) {
        Runtime& rt = *st->runtime;
        rt.Dispatch([&rt] {
            if (rt.onTaskbarCreated) rt.onTaskbarCreated();
        });
        return 0;
    }
    switch (msg) {
        case WM_TIMER: {
            if (st->session.Waiting()) st->session.Tick(NowMs(), [st] { return st->AskForSessionNotices(); });
            auto it = st->timers.find(static_cast<UINT_PTR>(wp));
            if (it != st->timers.end()) it->second->Tick(false);
            return 0;
        }
        case WM_SETTINGCHANGE:
        case WM_DISPLAYCHANGE:
        case WM_DEVICECHANGE:
            // Windows tells every top-level window when the work area or
            // the monitors change; the runtime keeps the work area until
            // then.
            if (st->runtime && ((msg == WM_SETTINGCHANGE && wp == SPI_SETWORKAREA) || msg == WM_DISPLAYCHANGE))
                st->runtime->WorkAreaChanged();
            // The monitors may have changed with any of these: listed again.
            st->screen.Drop();
            break;
        case kWmWtsSessionChange:
            if (auto notice = SessionNoticeOf(wp)) st->Notice(*notice);
            return 0;
        case WM_POWERBROADCAST:
            if (wp != kPbtPowerSettingChange) break;
            if (auto notice = DisplayNoticeOf(lp)) st->Notice(*notice);
            return TRUE;
        default:
            break;
    }
    return DefWindowProcA(hwnd, msg, wp, lp);
}

// ---------------------------------------------------------------------------
// Messages on their way

Win32FormPeer* Win32State::FormOf(HWND anyWindow) const {
    HWND root = anyWindow ? GetAncestor(anyWindow, GA_ROOT) : nullptr;
    return root ? static_cast<Win32FormPeer*>(GetPropA(root, kFormProp)) : nullptr;
}

// The keyboard interface a dialog manager would give, routed through the
// toolkit. True when the message was consumed.
bool Win32State::PreTranslate(const MSG& msg) {
    // A hidden window has no keyboard: keys that reach one (it can still be
    // the active window, as after the tray menu) go nowhere, so no access
    // key, Enter or Alt+F4 acts on a window the user cannot see.
    if (msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST && msg.hwnd) {
        HWND root = GetAncestor(msg.hwnd, GA_ROOT);
        if (root && !IsWindowVisible(root) && (root == app || FormOf(root))) return true;
    }
    if (msg.message == WM_SYSCHAR) {
        Win32FormPeer* peer = FormOf(msg.hwnd);
        if (!peer) return false;
        Form& form = peer->Object();
        char key = static_cast<char>(msg.wParam);
        bool handled = false;
        form.GetRuntime().Dispatch([&form, &handled, key] { handled = form.AccessKey(key); });
        return handled;
    }
    if (msg.message != WM_KEYDOWN) return false;
    if (msg.wParam == VK_TAB) {
        if (GetKeyState(VK_CONTROL) < 0 || GetKeyState(VK_MENU) < 0) return false;
        Win32FormPeer* peer = FormOf(msg.hwnd);
        return peer && peer->MoveFocus(GetKeyState(VK_SHIFT) < 0 ? -1 : 1);
    }
    if (msg.wParam == VK_RETURN) {
        Win32ControlPeer* c = ControlOf(msg.hwnd);
        return c && c->OnEnter();
    }
    return false;
}

void Win32State::Process(MSG& msg) {
    if (PreTranslate(msg)) return;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
}

void Win32State::AddFine(Win32TimerPeer* peer) {
    if (std::find(fine.begin(), fine.end(), peer) != fine.end()) return;
    fine.push_back(peer);
    // A 1 ms timer resolution while a short timer runs: without it a wait
    // of 1 ms lasts a whole clock tick (15.6 ms) on Windows.
    if (!finePeriodHeld) finePeriodHeld = clock->TimeBeginPeriod(1) == 0;
}

void Win32State::RemoveFine(Win32TimerPeer* peer) {
    auto it = std::find(fine.begin(), fine.end(), peer);
    if (it == fine.end()) return;
    fine.erase(it);
    if (fine.empty() && finePeriodHeld) {
        clock->TimeEndPeriod(1);
        finePeriodHeld = false;
    }
}

DWORD Win32State::FineWait() const {
    if (fine.empty()) return INFINITE;
    double next = fine.front()->Due();
    for (Win32TimerPeer* p : fine) next = std::min(next, p->Due());
    double left = next - NowMs();
    return left <= 0 ? 0 : static_cast<DWORD>(std::ceil(left));
}

void Win32State::FireDueFine() {
    // A copy: a tick may arm or stop timers, or end the run.
    std::vector<Win32TimerPeer*> snapshot = fine;
    for (Win32TimerPeer* p : snapshot) {
        if (std::find(fine.begin(), fine.end(), p) == fine.end()) continue;
        p->Tick(true);
    }
}

void Win32State::Wait(DWORD maxMs) {
    DWORD wait = std::min(maxMs, FineWait());
    if (wait > 0) MsgWaitForMultipleObjectsEx(0, nullptr, wait, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    FireDueFine();
}

int Win32Backend::Run() {
    State& s = *state_;
    MSG msg;
    for (;;) {
        if (s.fine.empty()) {
            // At rest: nothing but the platform's own wait.
            BOOL got = GetMessageA(&msg, nullptr, 0, 0);
            if (got == 0) return static_cast<int>(msg.wParam);
            if (got == -1) return -1;
            s.Process(msg);
            continue;
        }
        // A short timer runs: wait no longer than to its next tick, and
        // give it its turn between messages.
        if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) return static_cast<int>(msg.wParam);
            s.Process(msg);
            s.FireDueFine();
        } else {
            s.Wait(INFINITE);
        }
    }
}

}  // namespace tk
