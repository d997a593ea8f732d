#include "platform/win32_backend.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace tk {

namespace {

const char kFormClass[] = "TalvoraForm";
const char kAppClass[] = "TalvoraApp";
const char kLabelClass[] = "TalvoraLabel";
const char kPictureClass[] = "TalvoraPicture";
// Window properties that lead from a window to its peer.
const char kFormProp[] = "TalvoraFormPeer";
const char kControlProp[] = "TalvoraControlPeer";
// A subclassed button's own window procedure.
const char kButtonProcProp[] = "TalvoraButtonProc";

HWND ToHwnd(sys::Handle h) { return reinterpret_cast<HWND>(static_cast<uintptr_t>(h)); }
template <class T>
sys::Handle ToHandle(T h) {
    return static_cast<sys::Handle>(reinterpret_cast<uintptr_t>(h));
}

Color DefaultBack(ControlKind kind) {
    return kind == ControlKind::TextBox || kind == ControlKind::ListBox ? Color::System(kColorWindow)
                                                                        : Color::System(kColorBtnFace);
}

Color DefaultFore(ControlKind kind) {
    return kind == ControlKind::TextBox || kind == ControlKind::ListBox ? Color::System(kColorWindowText)
                                                                        : Color::System(kColorBtnText);
}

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

LRESULT CALLBACK AppProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK FormProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK CustomControlProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ButtonSubclassProc(HWND, UINT, WPARAM, LPARAM);

class Win32FormPeer;
class Win32ControlPeer;
class Win32TimerPeer;

}  // namespace

struct Win32Backend::State {
    HINSTANCE instance = nullptr;
    HWND app = nullptr;
    int dpiX = 96;
    int dpiY = 96;
    float tppX = 15;
    float tppY = 15;
    bool taskVisible = true;
    // The runtime of the forms, for events that belong to no window.
    Runtime* runtime = nullptr;
    // Broadcast by the shell when the taskbar is created again.
    UINT taskbarCreated = 0;
    std::vector<Win32FormPeer*> forms;
    std::unordered_map<UINT_PTR, Win32TimerPeer*> timers;
    UINT_PTR nextTimerId = 1;
    // Timers shorter than the platform's minimum, which the message loop
    // fires itself on time; a finer timer resolution is held only while
    // there is one.
    std::vector<Win32TimerPeer*> fine;
    bool finePeriodHeld = false;
    std::map<std::string, HFONT> fonts;
    std::map<uint32_t, HBRUSH> brushes;

    HFONT FontFor(const std::optional<Font>& font);
    COLORREF Resolve(Color c) const;
    HBRUSH BrushFor(Color c);
    Win32FormPeer* FormOf(HWND anyWindow) const;
    bool PreTranslate(const MSG& msg);
    void Process(MSG& msg);
    void AddFine(Win32TimerPeer* peer);
    void RemoveFine(Win32TimerPeer* peer);
    // Milliseconds to the next due short timer; INFINITE when none.
    DWORD FineWait() const;
    void FireDueFine();
    // Waits for a message, but no longer than `maxMs` nor past the next
    // short timer, then fires the short timers that are due.
    void Wait(DWORD maxMs);
};

namespace {

Win32ControlPeer* ControlOf(HWND hwnd) {
    return hwnd ? static_cast<Win32ControlPeer*>(GetPropA(hwnd, kControlProp)) : nullptr;
}

// ---------------------------------------------------------------------------
// Controls

class Win32ControlPeer : public ControlPeer {
public:
    Win32ControlPeer(Win32Backend::State& st, Control& control, HWND parent, int id) : st_(st), control_(control) {
        DWORD style = WS_CHILD | WS_CLIPSIBLINGS;
        DWORD ex = 0;
        const char* cls = "BUTTON";
        switch (control.Kind()) {
            case ControlKind::CommandButton:
                style |= WS_TABSTOP | (Button().Graphical() ? BS_OWNERDRAW : BS_PUSHBUTTON);
                break;
            case ControlKind::CheckBox:
                style |= WS_TABSTOP | BS_AUTOCHECKBOX;
                break;
            case ControlKind::Label:
                cls = kLabelClass;
                break;
            case ControlKind::TextBox:
                cls = "EDIT";
                ex |= WS_EX_CLIENTEDGE;
                style |= WS_TABSTOP | ES_LEFT;
                style |= Text().MultiLine() ? ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN : ES_AUTOHSCROLL;
                if (Text().Locked()) style |= ES_READONLY;
                break;
            case ControlKind::ListBox:
                cls = "LISTBOX";
                ex |= WS_EX_CLIENTEDGE;
                style |= WS_TABSTOP | WS_VSCROLL | LBS_NOINTEGRALHEIGHT;
                break;
            case ControlKind::PictureBox:
                cls = kPictureClass;
                ex |= WS_EX_CLIENTEDGE;
                break;
        }
        RECT r = PixelRect();
        hwnd_ = CreateWindowExA(ex, cls, "", style, r.left, r.top, r.right, r.bottom, parent,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), st_.instance, nullptr);
        if (!hwnd_) return;
        SetPropA(hwnd_, kControlProp, this);
        if (control.Kind() == ControlKind::CommandButton) {
            LONG_PTR own = SetWindowLongPtrA(hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ButtonSubclassProc));
            SetPropA(hwnd_, kButtonProcProp, reinterpret_cast<HANDLE>(own));
        }
        if (control.Kind() == ControlKind::TextBox) SendMessageA(hwnd_, EM_SETLIMITTEXT, 0, 0);
        SendMessageA(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(st_.FontFor(control.GetFont())), FALSE);
        if (!control.Enabled()) EnableWindow(hwnd_, FALSE);
        SyncCaption();
        SyncValue();
        if (control.Visible()) {
            SyncContent();
            ShowWindow(hwnd_, SW_SHOWNA);
        } else {
            contentStale_ = true;
        }
    }

    ~Win32ControlPeer() override {
        if (!hwnd_) return;
        RemovePropA(hwnd_, kControlProp);
        if (IsWindow(hwnd_)) DestroyWindow(hwnd_);
    }

    sys::Handle Handle() const override { return ToHandle(hwnd_); }
    Control& Object() const { return control_; }
    HWND Hwnd() const { return hwnd_; }

    void Sync(Prop prop) override {
        if (!hwnd_) return;
        switch (prop) {
            case Prop::Bounds: {
                RECT r = PixelRect();
                SetWindowPos(hwnd_, nullptr, r.left, r.top, r.right, r.bottom, SWP_NOZORDER | SWP_NOACTIVATE);
                break;
            }
            case Prop::Visible:
                if (control_.Visible()) {
                    if (contentStale_) SyncContent();
                    ShowWindow(hwnd_, SW_SHOWNA);
                } else {
                    ShowWindow(hwnd_, SW_HIDE);
                }
                break;
            case Prop::Enabled:
                EnableWindow(hwnd_, control_.Enabled() ? TRUE : FALSE);
                InvalidateRect(hwnd_, nullptr, TRUE);
                break;
            case Prop::Caption:
                SyncCaption();
                break;
            case Prop::Text:
            case Prop::Items:
            case Prop::Selection:
                // A hidden box may be rewritten thousands of times; the
                // window catches up once when it is shown.
                if (!control_.Visible()) {
                    contentStale_ = true;
                } else if (prop == Prop::Text) {
                    SyncText();
                    SyncSelection();
                } else if (prop == Prop::Items) {
                    SyncItems();
                } else {
                    SyncSelection();
                }
                break;
            case Prop::Colors:
                if (control_.Kind() == ControlKind::CommandButton) {
                    DWORD want = Button().Graphical() ? BS_OWNERDRAW : BS_PUSHBUTTON;
                    if ((static_cast<DWORD>(GetWindowLongA(hwnd_, GWL_STYLE)) & BS_TYPEMASK) != want)
                        SendMessageA(hwnd_, BM_SETSTYLE, want, TRUE);
                }
                InvalidateRect(hwnd_, nullptr, TRUE);
                break;
            case Prop::Font:
                SendMessageA(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(st_.FontFor(control_.GetFont())), TRUE);
                InvalidateRect(hwnd_, nullptr, TRUE);
                break;
            case Prop::Value:
                SyncValue();
                break;
        }
    }

    // WM_COMMAND notifications, sent to the form's window.
    void OnCommand(UINT code) {
        Runtime& rt = control_.Owner().GetRuntime();
        switch (control_.Kind()) {
            case ControlKind::CommandButton:
                if (code == BN_CLICKED) {
                    CommandButton& b = Button();
                    rt.Dispatch([&b] { b.Click(); });
                }
                break;
            case ControlKind::CheckBox:
                if (code == BN_CLICKED) {
                    // The box toggled itself; the object stays the truth and
                    // its change is mirrored back.
                    CheckBox& box = static_cast<CheckBox&>(control_);
                    int shown = SendMessageA(hwnd_, BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0;
                    if (shown != box.Value()) rt.Dispatch([&box] { box.UserToggle(); });
                }
                break;
            case ControlKind::TextBox:
                if (code == EN_CHANGE && !echo_) {
                    TextBox& box = Text();
                    std::string typed = WindowText(hwnd_);
                    rt.Dispatch([&box, &typed] { box.UserEdited(typed); });
                }
                break;
            default:
                break;
        }
    }

    // Owner-drawn graphical command button.
    void DrawItem(const DRAWITEMSTRUCT& d) {
        HDC dc = d.hDC;
        RECT rc = d.rcItem;
        bool pressed = (d.itemState & ODS_SELECTED) != 0;
        FillRect(dc, &rc, st_.BrushFor(control_.BackColor().value_or(DefaultBack(control_.Kind()))));
        DrawEdge(dc, &rc, pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
        RECT text = rc;
        InflateRect(&text, -2, -2);
        if (pressed) OffsetRect(&text, 1, 1);
        SetBkMode(dc, TRANSPARENT);
        COLORREF textColor = ForeColor();
        if (!control_.ForeColor()) {
            // The default text colour can match a dark fill (a system
            // colour differs between schemes): keep the caption readable.
            COLORREF fill = st_.Resolve(control_.BackColor().value_or(DefaultBack(control_.Kind())));
            int luminance = (GetRValue(fill) * 299 + GetGValue(fill) * 587 + GetBValue(fill) * 114) / 1000;
            if (luminance < 96) textColor = RGB(255, 255, 255);
        }
        SetTextColor(dc, (d.itemState & ODS_DISABLED) ? GetSysColor(COLOR_GRAYTEXT) : textColor);
        HGDIOBJ old = SelectObject(dc, st_.FontFor(control_.GetFont()));
        const std::string& caption = Button().Caption();
        // No DT_HIDEPREFIX: the access-key letter is always underlined.
        DrawTextA(dc, caption.c_str(), static_cast<int>(caption.size()), &text,
                  DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        SelectObject(dc, old);
        if (d.itemState & ODS_FOCUS) {
            RECT focus = rc;
            InflateRect(&focus, -3, -3);
            DrawFocusRect(dc, &focus);
        }
    }

    HBRUSH CtlColor(HDC dc) {
        Color back = control_.BackColor().value_or(DefaultBack(control_.Kind()));
        SetTextColor(dc, ForeColor());
        SetBkColor(dc, st_.Resolve(back));
        return st_.BrushFor(back);
    }

    // Window procedure of the label and picture box classes.
    LRESULT CustomProc(UINT msg, WPARAM wp, LPARAM lp) {
        switch (msg) {
            case WM_ERASEBKGND:
                return 1;
            case WM_PAINT:
                Paint();
                return 0;
            case WM_MOUSEMOVE:
                if (control_.Kind() == ControlKind::PictureBox) {
                    // Notification-icon callbacks arrive here too: message
                    // 512 with the mouse message number in lParam.
                    PictureBox& pic = static_cast<PictureBox&>(control_);
                    uint32_t w = static_cast<uint32_t>(wp);
                    uint32_t l = static_cast<uint32_t>(lp);
                    pic.Owner().GetRuntime().Dispatch([&pic, w, l] { pic.RaiseMouseMoveFromMessage(w, l); });
                    return 0;
                }
                break;
            case WM_SETFONT:
                InvalidateRect(hwnd_, nullptr, TRUE);
                return 0;
            default:
                break;
        }
        return DefWindowProcA(hwnd_, msg, wp, lp);
    }

private:
    CommandButton& Button() const { return static_cast<CommandButton&>(control_); }
    TextBox& Text() const { return static_cast<TextBox&>(control_); }
    ListBox& List() const { return static_cast<ListBox&>(control_); }

    COLORREF ForeColor() const { return st_.Resolve(control_.ForeColor().value_or(DefaultFore(control_.Kind()))); }

    // left, top, width, height in the parent's client pixels
    RECT PixelRect() const {
        const Rect& b = control_.Bounds();
        return RECT{TwipsToPixels(b.left, st_.tppX), TwipsToPixels(b.top, st_.tppY), TwipsToPixels(b.width, st_.tppX),
                    TwipsToPixels(b.height, st_.tppY)};
    }

    void Paint() {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd_, &ps);
        RECT rc;
        GetClientRect(hwnd_, &rc);
        FillRect(dc, &rc, st_.BrushFor(control_.BackColor().value_or(DefaultBack(control_.Kind()))));
        if (control_.Kind() == ControlKind::Label) {
            const std::string shown = static_cast<Label&>(control_).ShownCaption();
            SetBkMode(dc, TRANSPARENT);
            SetTextColor(dc, control_.Enabled() ? ForeColor() : GetSysColor(COLOR_GRAYTEXT));
            HGDIOBJ old = SelectObject(dc, st_.FontFor(control_.GetFont()));
            DrawTextA(dc, shown.c_str(), static_cast<int>(shown.size()), &rc, DT_LEFT | DT_WORDBREAK);
            SelectObject(dc, old);
        }
        EndPaint(hwnd_, &ps);
    }

    void SyncCaption() {
        switch (control_.Kind()) {
            case ControlKind::CommandButton:
                SetWindowTextA(hwnd_, Button().Caption().c_str());
                break;
            case ControlKind::CheckBox:
                SetWindowTextA(hwnd_, static_cast<CheckBox&>(control_).Caption().c_str());
                break;
            case ControlKind::Label:
                SetWindowTextA(hwnd_, static_cast<Label&>(control_).ShownCaption().c_str());
                InvalidateRect(hwnd_, nullptr, TRUE);
                break;
            default:
                break;
        }
    }

    void SyncValue() {
        if (control_.Kind() != ControlKind::CheckBox) return;
        int value = static_cast<CheckBox&>(control_).Value();
        SendMessageA(hwnd_, BM_SETCHECK, value == 1 ? BST_CHECKED : BST_UNCHECKED, 0);
    }

    void SyncContent() {
        contentStale_ = false;
        if (control_.Kind() == ControlKind::TextBox) {
            SyncText();
            SyncSelection();
        } else if (control_.Kind() == ControlKind::ListBox) {
            SyncItems();
        }
    }

    void SyncText() {
        if (control_.Kind() != ControlKind::TextBox) return;
        const std::string& text = Text().Text();
        // Locked is a design property; follow it should it change anyway.
        bool readOnly = (GetWindowLongA(hwnd_, GWL_STYLE) & ES_READONLY) != 0;
        if (readOnly != Text().Locked()) SendMessageA(hwnd_, EM_SETREADONLY, Text().Locked() ? TRUE : FALSE, 0);
        if (WindowText(hwnd_) == text) return;  // e.g. the user's own edit
        echo_ = true;
        SetWindowTextA(hwnd_, text.c_str());
        echo_ = false;
    }

    void SyncSelection() {
        if (control_.Kind() != ControlKind::TextBox) return;
        WPARAM start = static_cast<WPARAM>(Text().SelStart());
        SendMessageA(hwnd_, EM_SETSEL, start, static_cast<LPARAM>(start + static_cast<WPARAM>(Text().SelLength())));
    }

    // Items only ever grow at the end or lose entries at the front, one
    // change per call; anything else rebuilds the list.
    void SyncItems() {
        if (control_.Kind() != ControlKind::ListBox) return;
        const std::deque<std::string>& items = List().Items();
        size_t n = items.size();
        if (!contentStale_ && n == mirrored_ + 1) {
            SendMessageA(hwnd_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(items.back().c_str()));
        } else if (!contentStale_ && n < mirrored_) {
            for (size_t i = n; i < mirrored_; ++i) SendMessageA(hwnd_, LB_DELETESTRING, 0, 0);
        } else if (contentStale_ || n != mirrored_) {
            RebuildItems();
            return;
        }
        mirrored_ = n;
        if (!FirstItemMatches()) RebuildItems();
    }

    bool FirstItemMatches() const {
        LRESULT count = SendMessageA(hwnd_, LB_GETCOUNT, 0, 0);
        const std::deque<std::string>& items = List().Items();
        if (count != static_cast<LRESULT>(items.size())) return false;
        if (items.empty()) return true;
        LRESULT len = SendMessageA(hwnd_, LB_GETTEXTLEN, 0, 0);
        if (len != static_cast<LRESULT>(items.front().size())) return false;
        std::string first(static_cast<size_t>(len) + 1, '\0');
        SendMessageA(hwnd_, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(&first[0]));
        first.resize(static_cast<size_t>(len));
        return first == items.front();
    }

    void RebuildItems() {
        const std::deque<std::string>& items = List().Items();
        SendMessageA(hwnd_, WM_SETREDRAW, FALSE, 0);
        SendMessageA(hwnd_, LB_RESETCONTENT, 0, 0);
        SendMessageA(hwnd_, LB_INITSTORAGE, items.size(), 0);
        for (const std::string& item : items)
            SendMessageA(hwnd_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
        SendMessageA(hwnd_, WM_SETREDRAW, TRUE, 0);
        InvalidateRect(hwnd_, nullptr, TRUE);
        mirrored_ = items.size();
    }

    Win32Backend::State& st_;
    Control& control_;
    HWND hwnd_ = nullptr;
    bool contentStale_ = false;  // text, items or selection not mirrored yet
    bool echo_ = false;          // inside our own SetWindowText
    size_t mirrored_ = 0;        // list items the window holds
};

// ---------------------------------------------------------------------------
// Forms

class Win32FormPeer : public FormPeer {
public:
    Win32FormPeer(Win32Backend::State& st, Form& form) : st_(st), form_(form) {
        RECT r = OuterRect();
        hwnd_ = CreateWindowExA(FormExStyle(form, st_.taskVisible), kFormClass, form.Caption().c_str(), FormStyle(form),
                                r.left, r.top, r.right, r.bottom, st_.app, nullptr, st_.instance, nullptr);
        if (!hwnd_) return;
        SetPropA(hwnd_, kFormProp, this);
        LoadIcons();
        st_.forms.push_back(this);
        if (form.Visible()) Show();
    }

    ~Win32FormPeer() override {
        st_.forms.erase(std::remove(st_.forms.begin(), st_.forms.end(), this), st_.forms.end());
        if (hwnd_) {
            RemovePropA(hwnd_, kFormProp);
            DestroyWindow(hwnd_);
        }
        FreeIcons();
        // As with any forms program: the last window gone ends the loop.
        if (hwnd_ && st_.forms.empty()) PostQuitMessage(0);
    }

    Form& Object() const { return form_; }
    HWND Hwnd() const { return hwnd_; }
    sys::Handle Handle() const override { return ToHandle(hwnd_); }
    sys::Handle IconHandle() const override { return ToHandle(bigIcon_); }

    std::unique_ptr<ControlPeer> CreateControl(Control& control) override {
        // The toolkit creates controls in tab order; new children go to the
        // bottom of the Z-order, so the Z-order follows the tab order.
        return std::make_unique<Win32ControlPeer>(st_, control, hwnd_, ++nextId_);
    }

    void Sync(Prop prop) override {
        if (!hwnd_) return;
        switch (prop) {
            case Prop::Bounds: {
                RECT r = OuterRect();
                SetWindowPos(hwnd_, nullptr, r.left, r.top, r.right, r.bottom, SWP_NOZORDER | SWP_NOACTIVATE);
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

    // Sets WS_EX_APPWINDOW as the task-list switch and the form want it.
    void ApplyTaskStyle() {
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

    // A window that stood over this one is looked for again at the next
    // question; none is looked for again only after kUncoveredMaxAgeMs, so
    // a poll every 10 ms walks the Z-order only every few polls.
    bool Covered() const override {
        constexpr DWORD kUncoveredMaxAgeMs = 40;
        DWORD now = GetTickCount();
        if (uncoveredKnown_ && now - uncoveredAt_ < kUncoveredMaxAgeMs) return false;
        bool covered = LookCovered();
        uncoveredKnown_ = !covered;
        uncoveredAt_ = now;
        return covered;
    }

    bool LookCovered() const {
        if (!hwnd_ || !IsWindowVisible(hwnd_)) return false;
        RECT mine{};
        GetWindowRect(hwnd_, &mine);
        // Only the windows above it in the Z-order: right after a raise
        // there are none, or the few that stay on top of everything.
        for (HWND h = GetWindow(hwnd_, GW_HWNDPREV); h; h = GetWindow(h, GW_HWNDPREV)) {
            RECT r{}, both{};
            if (IsWindowVisible(h) && GetWindowRect(h, &r) && IntersectRect(&both, &mine, &r)) return true;
        }
        return false;
    }

    // Tab and Shift+Tab. False when no control takes the focus.
    bool MoveFocus(int step) {
        std::vector<Control*> order = form_.TabOrder();
        if (order.empty()) return false;
        int n = static_cast<int>(order.size());
        sys::Handle focus = ToHandle(GetFocus());
        int current = -1;
        for (int i = 0; i < n; ++i)
            if (order[static_cast<size_t>(i)]->hWnd() == focus) current = i;
        int next = current < 0 ? (step > 0 ? 0 : n - 1) : (current + step + n) % n;
        SetFocus(ToHwnd(order[static_cast<size_t>(next)]->hWnd()));
        return true;
    }

    LRESULT Proc(UINT msg, WPARAM wp, LPARAM lp) {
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
            case WM_ACTIVATE:
                form_.SetActiveFromPlatform(LOWORD(wp) != WA_INACTIVE);
                if (LOWORD(wp) == WA_INACTIVE) {
                    HWND focus = GetFocus();
                    if (focus && IsChild(hwnd_, focus)) lastFocus_ = focus;
                    return 0;
                }
                if (!HIWORD(wp) && RestoreFocus()) return 0;
                break;
            default:
                break;
        }
        return DefWindowProcA(hwnd_, msg, wp, lp);
    }

private:
    void Show() {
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
    bool RestoreFocus() {
        if (lastFocus_ && IsWindow(lastFocus_) && IsChild(hwnd_, lastFocus_) &&
            (GetWindowLongA(lastFocus_, GWL_STYLE) & WS_VISIBLE) && IsWindowEnabled(lastFocus_)) {
            SetFocus(lastFocus_);
            return true;
        }
        for (Control* c : form_.TabOrder()) {
            HWND h = ToHwnd(c->hWnd());
            if (h) {
                SetFocus(h);
                return true;
            }
        }
        return false;
    }

    // left, top, width, height of the whole window in screen pixels
    RECT OuterRect() const {
        return RECT{TwipsToPixels(form_.Left(), st_.tppX), TwipsToPixels(form_.Top(), st_.tppY),
                    TwipsToPixels(form_.Width(), st_.tppX), TwipsToPixels(form_.Height(), st_.tppY)};
    }

    void LoadIcons() {
        if (form_.iconId == 0) return;
        LPCSTR id = MAKEINTRESOURCEA(form_.iconId);
        bigIcon_ = static_cast<HICON>(LoadImageA(st_.instance, id, IMAGE_ICON, GetSystemMetrics(SM_CXICON),
                                                 GetSystemMetrics(SM_CYICON), LR_DEFAULTCOLOR));
        smallIcon_ = static_cast<HICON>(LoadImageA(st_.instance, id, IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                                   GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR));
        SendMessageA(hwnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(bigIcon_));
        SendMessageA(hwnd_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon_));
    }

    void FreeIcons() {
        if (bigIcon_) DestroyIcon(bigIcon_);
        if (smallIcon_) DestroyIcon(smallIcon_);
        bigIcon_ = smallIcon_ = nullptr;
    }

    Win32Backend::State& st_;
    Form& form_;
    HWND hwnd_ = nullptr;
    HICON bigIcon_ = nullptr;
    HICON smallIcon_ = nullptr;
    HWND lastFocus_ = nullptr;
    int nextId_ = 0;
    mutable bool uncoveredKnown_ = false;
    mutable DWORD uncoveredAt_ = 0;
};

// ---------------------------------------------------------------------------
// Timers

// The platform's timers tick no faster than every 10 ms.
constexpr uint32_t kPlatformTimerMinimum = 10;

// Milliseconds on a steady clock finer than the tick count.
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

class Win32TimerPeer : public TimerPeer {
public:
    Win32TimerPeer(Win32Backend::State& st, Timer& timer) : st_(st), timer_(timer), id_(st.nextTimerId++) {
        st_.timers[id_] = this;
        Sync();
    }

    ~Win32TimerPeer() override {
        if (armed_) KillTimer(st_.app, id_);
        st_.RemoveFine(this);
        st_.timers.erase(id_);
    }

    // Arms, re-arms or stops only on a real change, so a repeated Sync
    // never restarts a running interval. A short timer also has the
    // platform's timer: it keeps ticking, at the platform's pace, in modal
    // loops (message boxes, menus) that are not the toolkit's.
    void Sync() override {
        bool want = timer_.Enabled() && timer_.Interval() > 0;
        if (want && (!armed_ || armedInterval_ != timer_.Interval())) {
            armed_ = SetTimer(st_.app, id_, timer_.Interval(), nullptr) != 0;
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

    // Raised by the platform's WM_TIMER, or by the loop for a short timer.
    // A short timer fires only when its own interval has passed, whichever
    // of the two comes first.
    void Tick(bool fromLoop) {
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

    double Due() const { return due_; }
    Timer& Object() const { return timer_; }

private:
    Win32Backend::State& st_;
    Timer& timer_;
    UINT_PTR id_;
    bool armed_ = false;
    uint32_t armedInterval_ = 0;
    double due_ = 0;
};

// ---------------------------------------------------------------------------
// Window procedures

LRESULT CALLBACK AppProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    auto* st = reinterpret_cast<Win32Backend::State*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (msg == WM_TIMER && st) {
        auto it = st->timers.find(static_cast<UINT_PTR>(wp));
        if (it != st->timers.end()) it->second->Tick(false);
        return 0;
    }
    if (st && st->taskbarCreated != 0 && msg == st->taskbarCreated && st->runtime) {
        Runtime& rt = *st->runtime;
        rt.Dispatch([&rt] {
            if (rt.onTaskbarCreated) rt.onTaskbarCreated();
        });
        return 0;
    }
    // It owns every form: closing it would take them all down.
    if (msg == WM_CLOSE) return 0;
    return DefWindowProcA(hwnd, msg, wp, lp);
}

LRESULT CALLBACK FormProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (auto* peer = static_cast<Win32FormPeer*>(GetPropA(hwnd, kFormProp))) return peer->Proc(msg, wp, lp);
    return DefWindowProcA(hwnd, msg, wp, lp);
}

LRESULT CALLBACK CustomControlProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (Win32ControlPeer* peer = ControlOf(hwnd)) return peer->CustomProc(msg, wp, lp);
    return DefWindowProcA(hwnd, msg, wp, lp);
}

// Every click on a command button is a click: the second press of a
// double click would otherwise not arrive as one on owner-drawn buttons.
LRESULT CALLBACK ButtonSubclassProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    auto own = reinterpret_cast<WNDPROC>(GetPropA(hwnd, kButtonProcProp));
    if (!own) return DefWindowProcA(hwnd, msg, wp, lp);
    if (msg == WM_LBUTTONDBLCLK) msg = WM_LBUTTONDOWN;
    if (msg == WM_NCDESTROY) {
        SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(own));
        RemovePropA(hwnd, kButtonProcProp);
    }
    return CallWindowProcA(own, hwnd, msg, wp, lp);
}

void RegisterClassOnce(HINSTANCE instance, const char* name, WNDPROC proc, UINT style) {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    if (GetClassInfoExA(instance, name, &wc)) return;
    wc.cbSize = sizeof wc;
    wc.style = style;
    wc.lpfnWndProc = proc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));  // IDC_ARROW
    wc.lpszClassName = name;
    RegisterClassExA(&wc);
}

}  // namespace

// ---------------------------------------------------------------------------
// State

HFONT Win32Backend::State::FontFor(const std::optional<Font>& font) {
    Font f = font.value_or(Font{});
    std::string key = f.face + '|' + std::to_string(f.size) + '|' + std::to_string(f.weight) + '|' +
                      std::to_string(f.italic) + std::to_string(f.underline) + std::to_string(f.strikethrough) + '|' +
                      std::to_string(f.charset);
    auto it = fonts.find(key);
    if (it != fonts.end()) return it->second;
    // Points to pixels at the screen's DPI: 8.25 pt is 11 px at 96 DPI.
    int hundredths = static_cast<int>(std::lround(f.size * 100.0));
    int height = -MulDiv(hundredths, dpiY, 7200);
    HFONT h = CreateFontA(height, 0, 0, 0, f.weight, f.italic, f.underline, f.strikethrough,
                          static_cast<DWORD>(f.charset), OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                          DEFAULT_PITCH | FF_DONTCARE, f.face.c_str());
    if (!h) h = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    fonts[key] = h;
    return h;
}

COLORREF Win32Backend::State::Resolve(Color c) const {
    return c.IsSystem() ? GetSysColor(c.SystemIndex()) : static_cast<COLORREF>(c.value & 0x00FFFFFFu);
}

HBRUSH Win32Backend::State::BrushFor(Color c) {
    if (c.IsSystem()) return GetSysColorBrush(c.SystemIndex());  // owned by the system, follows its changes
    auto it = brushes.find(c.value);
    if (it != brushes.end()) return it->second;
    HBRUSH b = CreateSolidBrush(Resolve(c));
    brushes[c.value] = b;
    return b;
}

Win32FormPeer* Win32Backend::State::FormOf(HWND anyWindow) const {
    HWND root = anyWindow ? GetAncestor(anyWindow, GA_ROOT) : nullptr;
    return root ? static_cast<Win32FormPeer*>(GetPropA(root, kFormProp)) : nullptr;
}

// The keyboard interface a dialog manager would give, routed through the
// toolkit. True when the message was consumed.
bool Win32Backend::State::PreTranslate(const MSG& msg) {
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
        if (!c || c->Object().Kind() != ControlKind::CommandButton) return false;
        auto& button = static_cast<CommandButton&>(c->Object());
        button.Owner().GetRuntime().Dispatch([&button] { button.Click(); });
        return true;
    }
    return false;
}

void Win32Backend::State::Process(MSG& msg) {
    if (PreTranslate(msg)) return;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
}

namespace {

// timeBeginPeriod(1) while a short timer runs: waits then end on time.
void HoldFinePeriod(bool hold) {
    using Period = UINT(WINAPI*)(UINT);
    static HMODULE winmm = LoadLibraryA("winmm.dll");
    static auto begin =
        winmm ? reinterpret_cast<Period>(reinterpret_cast<void*>(GetProcAddress(winmm, "timeBeginPeriod"))) : nullptr;
    static auto end =
        winmm ? reinterpret_cast<Period>(reinterpret_cast<void*>(GetProcAddress(winmm, "timeEndPeriod"))) : nullptr;
    if (hold && begin) begin(1);
    if (!hold && end) end(1);
}

}  // namespace

void Win32Backend::State::AddFine(Win32TimerPeer* peer) {
    if (std::find(fine.begin(), fine.end(), peer) != fine.end()) return;
    fine.push_back(peer);
    if (!finePeriodHeld) {
        HoldFinePeriod(true);
        finePeriodHeld = true;
    }
}

void Win32Backend::State::RemoveFine(Win32TimerPeer* peer) {
    auto it = std::find(fine.begin(), fine.end(), peer);
    if (it == fine.end()) return;
    fine.erase(it);
    if (fine.empty() && finePeriodHeld) {
        HoldFinePeriod(false);
        finePeriodHeld = false;
    }
}

DWORD Win32Backend::State::FineWait() const {
    if (fine.empty()) return INFINITE;
    double next = fine.front()->Due();
    for (Win32TimerPeer* p : fine) next = std::min(next, p->Due());
    double left = next - NowMs();
    return left <= 0 ? 0 : static_cast<DWORD>(std::ceil(left));
}

void Win32Backend::State::FireDueFine() {
    // A copy: a tick may arm or stop timers, or end the run.
    std::vector<Win32TimerPeer*> snapshot = fine;
    for (Win32TimerPeer* p : snapshot) {
        if (std::find(fine.begin(), fine.end(), p) == fine.end()) continue;
        p->Tick(true);
    }
}

void Win32Backend::State::Wait(DWORD maxMs) {
    DWORD wait = std::min(maxMs, FineWait());
    if (wait > 0) MsgWaitForMultipleObjectsEx(0, nullptr, wait, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    FireDueFine();
}

// ---------------------------------------------------------------------------
// Win32Backend

Win32Backend::Win32Backend() : state_(std::make_unique<State>()) {
    State& s = *state_;
    // Real pixels, not a scaled bitmap: twips per pixel must follow the
    // true DPI. The manifest says the same; this covers a missing one.
    if (HMODULE user32 = GetModuleHandleA("user32.dll")) {
        using SetAware = BOOL(WINAPI*)();
        if (auto fn = reinterpret_cast<SetAware>(reinterpret_cast<void*>(GetProcAddress(user32, "SetProcessDPIAware"))))
            fn();
    }
    // No InitCommonControlsEx: the manifest asks for common controls 6,
    // and the platform loads them with the first button or edit box, which
    // for a panel that starts hidden is well after start-up.

    HDC screen = GetDC(nullptr);
    s.dpiX = GetDeviceCaps(screen, LOGPIXELSX);
    s.dpiY = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    s.tppX = TwipsPerPixelForDpi(s.dpiX);
    s.tppY = TwipsPerPixelForDpi(s.dpiY);

    s.instance = GetModuleHandleA(nullptr);
    s.taskbarCreated = RegisterWindowMessageA("TaskbarCreated");
    RegisterClassOnce(s.instance, kAppClass, AppProc, 0);
    RegisterClassOnce(s.instance, kFormClass, FormProc, 0);
    RegisterClassOnce(s.instance, kLabelClass, CustomControlProc, 0);
    RegisterClassOnce(s.instance, kPictureClass, CustomControlProc, CS_DBLCLKS);
    // Never shown: it owns every form (so owned forms stay out of the
    // taskbar unless they ask for it) and receives the timers.
    s.app = CreateWindowExA(0, kAppClass, "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, s.instance, nullptr);
    if (s.app) SetWindowLongPtrA(s.app, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&s));
}

Win32Backend::~Win32Backend() {
    State& s = *state_;
    if (s.app) DestroyWindow(s.app);
    for (auto& f : s.fonts) {
        if (f.second != GetStockObject(DEFAULT_GUI_FONT)) DeleteObject(f.second);
    }
    for (auto& b : s.brushes) DeleteObject(b.second);
}

void Win32Backend::Attach(Runtime* runtime) { state_->runtime = runtime; }

std::unique_ptr<FormPeer> Win32Backend::CreateForm(Form& form) {
    return std::make_unique<Win32FormPeer>(*state_, form);
}

std::unique_ptr<TimerPeer> Win32Backend::CreateTimer(Timer& timer) {
    return std::make_unique<Win32TimerPeer>(*state_, timer);
}

ScreenMetrics Win32Backend::Screen() {
    // The size is read afresh: the platform may change it without a notice
    // (a RandR resize under Wine sends no WM_DISPLAYCHANGE). The runtime
    // asks once per event. The twips-per-pixel factors are the system DPI,
    // which a system-DPI-aware process keeps for its whole run.
    State& s = *state_;
    ScreenMetrics m;
    m.widthPixels = GetSystemMetrics(SM_CXSCREEN);
    m.heightPixels = GetSystemMetrics(SM_CYSCREEN);
    m.twipsPerPixelX = s.tppX;
    m.twipsPerPixelY = s.tppY;
    return m;
}

FrameSize Win32Backend::Frame(const Form& form) {
    if (form.border == BorderStyle::None) return {};
    RECT r{0, 0, 0, 0};
    AdjustWindowRectEx(&r, FormStyle(form), FALSE, FormExStyle(form, state_->taskVisible));
    return FrameSize{-r.left, -r.top, r.right, r.bottom};
}

PixelSize Win32Backend::MeasureText(const std::optional<Font>& font, const std::string& text) {
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, state_->FontFor(font));
    PixelSize size;
    if (text.empty()) {
        // An empty caption still occupies one line.
        TEXTMETRICA tm{};
        GetTextMetricsA(dc, &tm);
        size.height = tm.tmHeight;
    } else {
        RECT r{0, 0, 0, 0};
        DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_CALCRECT | DT_LEFT);
        size.width = r.right - r.left;
        size.height = r.bottom - r.top;
    }
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return size;
}

int Win32Backend::ShowMessageBox(const std::string& prompt, int buttons, const std::string& title) {
    // Task-modal with no owner: the program's windows are disabled while
    // it is open, yet timers keep firing through its modal loop.
    return MessageBoxA(nullptr, prompt.c_str(), title.c_str(),
                       static_cast<UINT>(buttons) | MB_TASKMODAL | MB_SETFOREGROUND);
}

int Win32Backend::PopupMenu(Form&, const Menu& menu) {
    // The menu belongs to the application window, which has no controls:
    // while it stays the foreground window after the menu closes, keys
    // reach no form (a form's own window would take its access keys).
    HWND owner = state_->app;
    if (!owner) return -1;
    HMENU popup = CreatePopupMenu();
    if (!popup) return -1;
    for (size_t i = 0; i < menu.items.size(); ++i) {
        const MenuItem& item = menu.items[i];
        if (item.IsSeparator()) {
            AppendMenuA(popup, MF_SEPARATOR, 0, nullptr);
        } else {
            AppendMenuA(popup, MF_STRING, static_cast<UINT_PTR>(i + 1), item.caption.c_str());
        }
    }
    POINT at{};
    GetCursorPos(&at);
    // Without the foreground, a menu opened from a notification icon stays
    // open when the user clicks elsewhere; the WM_NULL afterwards lets the
    // next one open properly.
    SetForegroundWindow(owner);
    BOOL chosen = TrackPopupMenu(popup, TPM_RETURNCMD, at.x, at.y, 0, owner, nullptr);
    PostMessageA(owner, WM_NULL, 0, 0);
    DestroyMenu(popup);
    return chosen > 0 ? static_cast<int>(chosen) - 1 : -1;
}

void Win32Backend::SetTaskVisible(bool visible) {
    state_->taskVisible = visible;
    for (Win32FormPeer* f : state_->forms) f->ApplyTaskStyle();
}

void Win32Backend::EndProgram() { ExitProcess(0); }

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

bool Win32Backend::PumpFor(uint32_t timeoutMs, const std::function<bool()>& done) {
    auto finished = [&done] { return done && done(); };
    DWORD start = GetTickCount();
    for (;;) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message != WM_QUIT) state_->Process(msg);
            state_->FireDueFine();
            if (finished()) return true;
        }
        if (finished()) return true;
        DWORD elapsed = GetTickCount() - start;
        if (elapsed >= timeoutMs) return false;
        state_->Wait(timeoutMs - elapsed);
        if (finished()) return true;
    }
}

int Win32Backend::DpiX() const { return state_->dpiX; }
int Win32Backend::DpiY() const { return state_->dpiY; }

}  // namespace tk
