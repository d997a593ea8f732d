// Forms as top-level windows owned by the hidden application window.
#include <algorithm>
#include <string>
#include <vector>

#include "win32/check.h"
#include "toolkit/win32/peers.h"

namespace tk {

DWORD FormStyle(const Form& form) {
    return (form.border == BorderStyle::None ? WS_POPUP : WS_OVERLAPPEDWINDOW) | WS_CLIPCHILDREN;
}

DWORD FormExStyle(const Form& form, bool taskVisible) {
    DWORD ex = 0;
    if (form.border == BorderStyle::None && !form.showInTaskbar) ex |= WS_EX_TOOLWINDOW;
    if (form.showInTaskbar && taskVisible) ex |= WS_EX_APPWINDOW;
    return ex;
}

std::string WindowText(HWND hwnd) {
    int n = GetWindowTextLengthA(hwnd);
    std::string text(static_cast<size_t>(std::max(n, 0)) + 1, '\0');
    int got = GetWindowTextA(hwnd, &text[0], n + 1);
    text.resize(static_cast<size_t>(std::max(got, 0)));
    return text;
}

Win32FormPeer::Win32FormPeer(Win32State& st, Form& form) : st_(st), form_(form) {
    PixelPlace p = OuterPlace();
    hwnd_ = CreateWindowExA(FormExStyle(form, st_.taskVisible), kFormClass, form.Caption().c_str(), FormStyle(form),
                            p.left, p.top, p.width, p.height, st_.app, nullptr, st_.instance, nullptr);
    TALVORA_CHECK(hwnd_ != nullptr, "CreateWindowExA failed for a form");
    if (!hwnd_) return;
    SetPropA(hwnd_, kFormProp, this);
    st_.forms.push_back(this);
    if (form.Visible()) Show();
}

Win32FormPeer::~Win32FormPeer() {
    st_.forms.erase(std::remove(st_.forms.begin(), st_.forms.end(), this), st_.forms.end());
    if (hwnd_) {
        RemovePropA(hwnd_, kFormProp);
        DestroyWindow(hwnd_);
    }
    // As with any forms program: the last window gone ends the loop.
    if (hwnd_ && st_.forms.empty()) PostQuitMessage(0);
}

std::unique_ptr<ControlPeer> Win32FormPeer::CreateControl(Control& control) {
    // The toolkit creates controls in tab order; new children go to the
    // bottom of the Z-order, so the Z-order follows the tab order.
    return CreateControlPeer(st_, control, hwnd_, ++nextId_);
}

void Win32FormPeer::Sync(Prop prop) {
    if (!hwnd_) return;
    switch (prop) {
        case Prop::Bounds: {
            PixelPlace p = OuterPlace();
            SetWindowPos(hwnd_, nullptr, p.left, p.top, p.width, p.height, SWP_NOZORDER | SWP_NOACTIVATE);
            break;
        }
        case Prop::Visible:
            if (form_.Visible()) {
                Show();
            } else {
                ShowWindow(hwnd_, SW_HIDE);
            }
            break;
        case Prop::Caption:
            SetWindowTextA(hwnd_, form_.Caption().c_str());
            break;
        case Prop::Colors:
            InvalidateRect(hwnd_, nullptr, TRUE);
            break;
        default:
            break;
    }
}

void Win32FormPeer::ApplyTaskStyle() {
    if (!hwnd_) return;
    DWORD want = FormExStyle(form_, st_.taskVisible) & WS_EX_APPWINDOW;
    DWORD ex = static_cast<DWORD>(GetWindowLongA(hwnd_, GWL_EXSTYLE));
    if ((ex & WS_EX_APPWINDOW) == want) return;
    // The taskbar only looks at the style when a window is shown.
    bool shown = IsWindowVisible(hwnd_) != FALSE;
    if (shown) ShowWindow(hwnd_, SW_HIDE);
    SetWindowLongA(hwnd_, GWL_EXSTYLE, static_cast<LONG>((ex & ~static_cast<DWORD>(WS_EX_APPWINDOW)) | want));
    if (shown) ShowWindow(hwnd_, SW_SHOWNA);
}

// Whether a shown window that a raise would put this one above overlaps
// it. The walk goes up the Z-order from this window and ends at the first
// topmost window: every window above that one is topmost too, and a raise
// leaves all of them above (the taskbar, the tooltips of the notification
// area).
// The answer is kept (covered_): the walk asks the platform two questions
// per window above, and the docked panel's poll asks every 10 ms.
bool Win32FormPeer::Covered() const {
    if (!hwnd_ || !IsWindowVisible(hwnd_)) return false;
    return covered_.Get(NowMs(), form_.Changes(), [this] { return WalkCovered(); });
}

bool Win32FormPeer::WalkCovered() const {
    RECT mine{};
    GetWindowRect(hwnd_, &mine);
    for (HWND h = GetWindow(hwnd_, GW_HWNDPREV); h; h = GetWindow(h, GW_HWNDPREV)) {
        if (GetWindowLongA(h, GWL_EXSTYLE) & WS_EX_TOPMOST) return false;
        // A top-level window's parent is the desktop, so its own WS_VISIBLE
        // is its visibility: one question where IsWindowVisible asks two of
        // another program's window.
        RECT r{}, both{};
        bool shown = (GetWindowLongA(h, GWL_STYLE) & WS_VISIBLE) != 0;
        if (shown && GetWindowRect(h, &r) && IntersectRect(&both, &mine, &r)) return true;
    }
    return false;
}

namespace {

WindowFacts FactsOf(HWND h) {
    bool there = h && IsWindow(h);
    return WindowFacts{win::Of(h), there && IsWindowVisible(h) && !IsIconic(h), there && IsWindowEnabled(h),
                       there && (GetWindowLongA(h, GWL_EXSTYLE) & WS_EX_TOOLWINDOW) != 0};
}

}  // namespace

void Win32FormPeer::YieldActivation() {
    if (!hwnd_) return;
    // The foreground, not this thread's active window: that one may still
    // be this form when the user has just clicked another program and this
    // thread has not yet handled its deactivation.
    HWND before = activatedFrom_ ? GetAncestor(activatedFrom_, GA_ROOT) : nullptr;
    WindowFacts beforeFacts = FactsOf(before);
    HWND next = hwnd_;
    std::optional<sys::Handle> heir = ActivationHeir(
        win::Of(hwnd_), win::Of(GetForegroundWindow()), before ? &beforeFacts : nullptr, [&](WindowFacts& w) {
            next = GetWindow(next, GW_HWNDNEXT);
            if (!next) return false;
            w = FactsOf(next);
            return true;
        });
    if (!heir) return;
    // This process is in the foreground, so the platform lets it choose;
    // with no window to take it, the desktop does, as after a hide.
    HWND to = win::As<HWND>(*heir);
    if (!to || !SetForegroundWindow(to)) SetForegroundWindow(GetDesktopWindow());
    activatedFrom_ = nullptr;
}

bool Win32FormPeer::MoveFocus(int step) {
    std::vector<Control*> order = form_.TabOrder();
    if (order.empty()) return false;
    int n = static_cast<int>(order.size());
    sys::Handle focus = win::Of(GetFocus());
    int current = -1;
    for (int i = 0; i < n; ++i)
        if (order[static_cast<size_t>(i)]->hWnd() == focus) current = i;
    int next = current < 0 ? (step > 0 ? 0 : n - 1) : (current + step + n) % n;
    SetFocus(win::As<HWND>(order[static_cast<size_t>(next)]->hWnd()));
    return true;
}

LRESULT Win32FormPeer::Proc(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_CLOSE: {
            // The toolkit decides: QueryUnload may cancel; an unload
            // destroys this peer and with it the window.
            Form& form = form_;
            form.GetRuntime().Dispatch([&form] { form.RequestClose(); });
            return 0;
        }
        case WM_QUERYENDSESSION:
            return TRUE;
        case WM_ENDSESSION:
            if (wp) {
                Form& form = form_;
                form.GetRuntime().Dispatch([&form] { form.Unload(UnloadMode::AppWindows); });
            }
            return 0;
        case WM_ERASEBKGND: {
            RECT rc;
            GetClientRect(hwnd_, &rc);
            FillRect(reinterpret_cast<HDC>(wp), &rc,
                     st_.BrushFor(form_.backColor.value_or(Color::System(kColorBtnFace))));
            return 1;
        }
        case WM_COMMAND:
            if (Win32ControlPeer* c = ControlOf(reinterpret_cast<HWND>(lp))) {
                c->OnCommand(HIWORD(wp));
                return 0;
            }
            break;
        case WM_DRAWITEM: {
            auto* d = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
            if (Win32ControlPeer* c = ControlOf(d->hwndItem)) {
                c->DrawItem(*d);
                return TRUE;
            }
            break;
        }
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORLISTBOX:
        case WM_CTLCOLORBTN:
            if (Win32ControlPeer* c = ControlOf(reinterpret_cast<HWND>(lp)))
                return reinterpret_cast<LRESULT>(c->CtlColor(reinterpret_cast<HDC>(wp)));
            break;
        case WM_WINDOWPOSCHANGED:
            // Moved, sized, shown, hidden or raised, by anyone.
            form_.NoteChange();
            break;
        case WM_ACTIVATE:
            form_.SetActiveFromPlatform(LOWORD(wp) != WA_INACTIVE);
            if (LOWORD(wp) == WA_INACTIVE) {
                HWND focus = GetFocus();
                if (focus && IsChild(hwnd_, focus)) lastFocus_ = focus;
                return 0;
            }
            // The window that loses the activation, where it is another
            // one (it may be another program's, or none).
            activatedFrom_ = reinterpret_cast<HWND>(lp) != hwnd_ ? reinterpret_cast<HWND>(lp) : nullptr;
            if (!HIWORD(wp) && RestoreFocus()) return 0;
            break;
        default:
            break;
    }
    return DefWindowProcA(hwnd_, msg, wp, lp);
}

void Win32FormPeer::Show() {
    GiveIcons();
    if (form_.border == BorderStyle::None) {
        // The borderless panel is shown by a pointer poll; it must not
        // take the focus from whatever the user is doing.
        ShowWindow(hwnd_, SW_SHOWNOACTIVATE);
    } else if (IsWindowVisible(hwnd_)) {
        // Opened again while shown: back from minimized, and in front.
        if (IsIconic(hwnd_)) ShowWindow(hwnd_, SW_RESTORE);
        SetForegroundWindow(hwnd_);
    } else {
        ShowWindow(hwnd_, SW_SHOW);
    }
    // Activated while still hidden (the poll raises the panel before
    // showing it), the window kept the focus itself.
    if (GetActiveWindow() == hwnd_ && !IsChild(hwnd_, GetFocus())) RestoreFocus();
}

// An activated form gives the focus back to the control that had it,
// or to the first one in tab order.
// The control's own visibility counts, not its window's: the form may
// be activated while it is still hidden.
bool Win32FormPeer::RestoreFocus() {
    if (lastFocus_ && IsWindow(lastFocus_) && IsChild(hwnd_, lastFocus_) &&
        (GetWindowLongA(lastFocus_, GWL_STYLE) & WS_VISIBLE) && IsWindowEnabled(lastFocus_)) {
        SetFocus(lastFocus_);
        return true;
    }
    for (Control* c : form_.TabOrder()) {
        HWND h = win::As<HWND>(c->hWnd());
        if (h) {
            SetFocus(h);
            return true;
        }
    }
    return false;
}

PixelPlace Win32FormPeer::OuterPlace() const {
    return st_.InPixels(Place{form_.Left(), form_.Top(), form_.Width(), form_.Height()});
}

void Win32FormPeer::GiveIcons() {
    if (iconsGiven_ || form_.iconId == 0) return;
    iconsGiven_ = true;
    if (FormExStyle(form_, st_.taskVisible) & WS_EX_TOOLWINDOW) return;
    // Each is a round trip to the window manager's side: only for a
    // window the user will see.
    SendMessageA(hwnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(st_.IconFor(form_.iconId, IconSize::Large)));
    SendMessageA(hwnd_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(st_.IconFor(form_.iconId, IconSize::Small)));
}

LRESULT CALLBACK FormProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (auto* peer = static_cast<Win32FormPeer*>(GetPropA(hwnd, kFormProp))) return peer->Proc(msg, wp, lp);
    return DefWindowProcA(hwnd, msg, wp, lp);
}

}  // namespace tk
