// Controls as child windows: what every control's window shares, then one
// peer per kind of control.
#include <algorithm>
#include <deque>
#include <string>

#include "win32/check.h"
#include "toolkit/win32/peers.h"

namespace tk {

namespace {

// A subclassed button's own window procedure.
const char kButtonProcProp[] = "TalvoraButtonProc";

}  // namespace

// ---------------------------------------------------------------------------
// What every control's window shares

void Win32ControlPeer::Open(HWND parent, int id) {
    WindowClass wc = Class();
    // Every class but the toolkit's own is the common controls'.
    if (wc.name != kLabelClass && wc.name != kPictureClass) st_.ReadyCommonControls();
    PixelPlace p = PlaceInParent();
    hwnd_ = CreateWindowExA(wc.exStyle, wc.name, "", WS_CHILD | WS_CLIPSIBLINGS | wc.style, p.left, p.top, p.width,
                            p.height, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), st_.instance, nullptr);
    TALVORA_CHECK(hwnd_ != nullptr, "CreateWindowExA failed for a control");
    if (!hwnd_) return;
    SetPropA(hwnd_, kControlProp, this);
    Created();
    SendMessageA(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(st_.FontFor(control_.GetFont())), FALSE);
    if (!control_.Enabled()) EnableWindow(hwnd_, FALSE);
    SyncCaption();
    SyncValue();
    if (control_.Visible()) {
        CatchUp();
        ShowWindow(hwnd_, SW_SHOWNA);
    } else {
        contentStale_ = true;
    }
}

// The derived part of the peer is already gone here, so the property is removed first: the
// messages DestroyWindow sends must not find this object. The platform destroys child windows
// along with their parent, hence the IsWindow test.
Win32ControlPeer::~Win32ControlPeer() {
    if (!hwnd_) return;
    RemovePropA(hwnd_, kControlProp);
    if (IsWindow(hwnd_)) DestroyWindow(hwnd_);
}

void Win32ControlPeer::Sync(Prop prop) {
    if (!hwnd_) return;
    switch (prop) {
        case Prop::Bounds: {
            PixelPlace p = PlaceInParent();
            SetWindowPos(hwnd_, nullptr, p.left, p.top, p.width, p.height, SWP_NOZORDER | SWP_NOACTIVATE);
            break;
        }
        case Prop::Visible:
            if (control_.Visible()) {
                if (contentStale_) CatchUp();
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
            } else {
                SyncChange(prop);
            }
            break;
        case Prop::Colors:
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

void Win32ControlPeer::CatchUp() {
    contentStale_ = false;
    SyncContent();
}

// The platform paints the control's background with the returned brush, and SetBkColor gives the
// cells behind the text the same colour; if the two differed, the text would stand on stripes. The
// brush belongs to st_, so callers must not delete it.
HBRUSH Win32ControlPeer::CtlColor(HDC dc) {
    Color back = BackColor();
    SetTextColor(dc, ForeColor());
    SetBkColor(dc, st_.Resolve(back));
    return st_.BrushFor(back);
}

LRESULT Win32ControlPeer::CustomProc(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_ERASEBKGND:
            // Saying the background is erased leaves the filling to Paint, which covers the whole
            // client area in one go and so avoids flicker.
            return 1;
        case WM_PAINT:
            Paint();
            return 0;
        case WM_SETFONT:
            // The font handle in the message is not kept: painting asks FontFor for the object's
            // font each time, so a repaint is enough.
            InvalidateRect(hwnd_, nullptr, TRUE);
            return 0;
        default:
            break;
    }
    return DefWindowProcA(hwnd_, msg, wp, lp);
}

PixelPlace Win32ControlPeer::PlaceInParent() const { return st_.InPixels(control_.Bounds()); }

void Win32ControlPeer::Paint() {
    win::ScopedPaint dc(hwnd_);
    RECT rc;
    GetClientRect(hwnd_, &rc);
    FillRect(dc, &rc, st_.BrushFor(BackColor()));
    PaintContent(dc, rc);
}

// The fallback serves the messages that arrive before Open has set the peer's property or after
// the destructor has removed it.
LRESULT CALLBACK CustomControlProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (Win32ControlPeer* peer = ControlOf(hwnd)) return peer->CustomProc(msg, wp, lp);
    return DefWindowProcA(hwnd, msg, wp, lp);
}

namespace {

// Every click on a command button is a click: the second press of a
// double click would otherwise not arrive as one on owner-drawn buttons.
LRESULT CALLBACK ButtonSubclassProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    // Created stores the button's original procedure in this property. It is read before
    // WM_NCDESTROY removes it below, so that last message still reaches the original procedure
    // through the local copy.
    auto own = reinterpret_cast<WNDPROC>(GetPropA(hwnd, kButtonProcProp));
    if (!own) return DefWindowProcA(hwnd, msg, wp, lp);
    if (msg == WM_LBUTTONDBLCLK) msg = WM_LBUTTONDOWN;
    if (msg == WM_NCDESTROY) {
        SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(own));
        RemovePropA(hwnd, kButtonProcProp);
    }
    return CallWindowProcA(own, hwnd, msg, wp, lp);
}

// ---------------------------------------------------------------------------
// Command buttons: owner-drawn when graphical (filled with BackColor, 3D
// edge, access key always underlined).

class ButtonPeer : public Win32ControlPeer {
public:
    ButtonPeer(Win32State& st, CommandButton& button) : Win32ControlPeer(st, button), button_(button) {}

    void Sync(Prop prop) override {
        // The button type is settled by Graphical(), which is asked again whenever colours change.
        // BS_TYPEMASK cuts the window's style down to the bits that tell a push button from an
        // owner-drawn one, so BM_SETSTYLE goes out only on a real switch. The base class then
        // repaints.
        if (prop == Prop::Colors && hwnd_) {
            DWORD want = Style();
            if ((static_cast<DWORD>(GetWindowLongA(hwnd_, GWL_STYLE)) & BS_TYPEMASK) != want)
                SendMessageA(hwnd_, BM_SETSTYLE, want, TRUE);
        }
        Win32ControlPeer::Sync(prop);
    }

    void OnCommand(UINT code) override {
        if (code == BN_CLICKED) Click();
    }

    bool OnEnter() override {
        // Enter goes straight to the object by the same path as a mouse click, without the window
        // being drawn pressed.
        Click();
        return true;
    }

    // The whole button is redrawn on each call, whatever part the platform says has changed. The
    // order matters: the fill would cover the edge, caption and focus rectangle if it came later.
    void DrawItem(const DRAWITEMSTRUCT& d) override {
        HDC dc = d.hDC;
        RECT rc = d.rcItem;
        bool pressed = (d.itemState & ODS_SELECTED) != 0;
        Color back = BackColor();
        FillRect(dc, &rc, st_.BrushFor(back));
        DrawEdge(dc, &rc, pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
        RECT text = rc;
        InflateRect(&text, -2, -2);
        // The caption moves one pixel right and down with the sunken edge, so the button seems to
        // go in.
        if (pressed) OffsetRect(&text, 1, 1);
        SetBkMode(dc, TRANSPARENT);
        COLORREF textColor = ForeColor();
        if (!button_.ForeColor()) {
            // The default text colour can match a dark fill (a system
            // colour differs between schemes): keep the caption readable.
            COLORREF fill = st_.Resolve(back);
            // The weights add up to 1000, so the result runs from 0 to 255. A fill of 0, 0, 128
            // gives 128 * 114 / 1000 = 14, below 96, and the caption turns white; a grey of 192,
            // 192, 192 gives 192 and keeps the default colour. A ForeColor set on the button is
            // never overridden by this.
            int luminance = (GetRValue(fill) * 299 + GetGValue(fill) * 587 + GetBValue(fill) * 114) / 1000;
            if (luminance < 96) textColor = RGB(255, 255, 255);
        }
        // Disabled grey wins over both the chosen colour and the white used on dark fills.
        SetTextColor(dc, (d.itemState & ODS_DISABLED) ? GetSysColor(COLOR_GRAYTEXT) : textColor);
        {
            win::ScopedSelectObject font(dc, st_.FontFor(button_.GetFont()));
            const std::string& caption = button_.Caption();
            // No DT_HIDEPREFIX: the access-key letter is always underlined.
            DrawTextA(dc, caption.c_str(), static_cast<int>(caption.size()), &text,
                      DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        }
        if (d.itemState & ODS_FOCUS) {
            RECT focus = rc;
            InflateRect(&focus, -3, -3);
            DrawFocusRect(dc, &focus);
        }
    }

protected:
    WindowClass Class() const override { return {"BUTTON", WS_TABSTOP | Style(), 0}; }

    void Created() override {
        // SetWindowLongPtrA returns the procedure it replaces, which ButtonSubclassProc needs for
        // passing every message on.
        LONG_PTR own = SetWindowLongPtrA(hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ButtonSubclassProc));
        SetPropA(hwnd_, kButtonProcProp, reinterpret_cast<HANDLE>(own));
    }

    void SyncCaption() override { SetWindowTextA(hwnd_, button_.Caption().c_str()); }

private:
    DWORD Style() const { return button_.Graphical() ? BS_OWNERDRAW : BS_PUSHBUTTON; }

    // The lambda holds the control, not this peer, so the handler does not lean on the peer while
    // it runs. Should it unload the form, Dispatch keeps the form until no handler is running.
    void Click() {
        CommandButton& b = button_;
        b.Owner().GetRuntime().Dispatch([&b] { b.Click(); });
    }

    CommandButton& button_;
};

// ---------------------------------------------------------------------------
// Check boxes: the platform's auto check box.

class CheckBoxPeer : public Win32ControlPeer {
public:
    CheckBoxPeer(Win32State& st, CheckBox& box) : Win32ControlPeer(st, box), box_(box) {}

    void OnCommand(UINT code) override {
        if (code != BN_CLICKED) return;
        // The box toggled itself; the object stays the truth and its
        // change is mirrored back.
        CheckBox& box = box_;
        // An auto check box flips before it sends BN_CLICKED. With Value 0, a click makes shown 1,
        // the two differ and UserToggle runs; if they agree already, there is nothing to tell the
        // object.
        int shown = SendMessageA(hwnd_, BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0;
        if (shown != box.Value()) box.Owner().GetRuntime().Dispatch([&box] { box.UserToggle(); });
    }

protected:
    WindowClass Class() const override { return {"BUTTON", WS_TABSTOP | BS_AUTOCHECKBOX, 0}; }
    void SyncCaption() override { SetWindowTextA(hwnd_, box_.Caption().c_str()); }
    void SyncValue() override {
        // BM_SETCHECK sends no BN_CLICKED, so mirroring a value set by the program raises no
        // event.
        SendMessageA(hwnd_, BM_SETCHECK, box_.Value() == 1 ? BST_CHECKED : BST_UNCHECKED, 0);
    }

private:
    CheckBox& box_;
};

// ---------------------------------------------------------------------------
// Labels: an own class, opaque, wrapped, access key underlined, never
// focused.

class LabelPeer : public Win32ControlPeer {
public:
    LabelPeer(Win32State& st, Label& label) : Win32ControlPeer(st, label), label_(label) {}

protected:
    WindowClass Class() const override { return {kLabelClass, 0, 0}; }

    void SyncCaption() override {
        SetWindowTextA(hwnd_, label_.ShownCaption().c_str());
        // PaintContent draws from the object and not from the window text, so the new caption
        // appears only through a repaint.
        InvalidateRect(hwnd_, nullptr, TRUE);
    }

    void PaintContent(HDC dc, RECT& rc) override {
        const std::string shown = label_.ShownCaption();
        // Paint has already filled the background, so the text needs none of its own. Without
        // DT_NOPREFIX, DrawTextA takes an ampersand as the mark of the access key and underlines
        // the letter after it.
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, label_.Enabled() ? ForeColor() : GetSysColor(COLOR_GRAYTEXT));
        win::ScopedSelectObject font(dc, st_.FontFor(label_.GetFont()));
        DrawTextA(dc, shown.c_str(), static_cast<int>(shown.size()), &rc, DT_LEFT | DT_WORDBREAK);
    }

private:
    Label& label_;
};

// ---------------------------------------------------------------------------
// Text boxes: edits, multi-line or not, read-only when Locked.

class TextBoxPeer : public Win32ControlPeer {
public:
    TextBoxPeer(Win32State& st, TextBox& box) : Win32ControlPeer(st, box), box_(box) {}

    void OnCommand(UINT code) override {
        // A single-line edit also sends EN_CHANGE for SetWindowTextA; echo_ keeps the program's
        // own writes from coming back as typing.
        if (code != EN_CHANGE || echo_) return;
        TextBox& box = box_;
        std::string typed = WindowText(hwnd_);
        box.Owner().GetRuntime().Dispatch([&box, &typed] { box.UserEdited(typed); });
    }

protected:
    WindowClass Class() const override {
        DWORD style = WS_TABSTOP | ES_LEFT;
        // In a multi-line box Enter starts a new line and the text scrolls vertically; a
        // single-line box scrolls sideways instead.
        style |= box_.MultiLine() ? ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN : ES_AUTOHSCROLL;
        if (box_.Locked()) style |= ES_READONLY;
        return {"EDIT", style, WS_EX_CLIENTEDGE};
    }

    // Zero lifts the edit's default typing limit, about 32K characters, to the most the control
    // allows.
    void Created() override { SendMessageA(hwnd_, EM_SETLIMITTEXT, 0, 0); }

    // The selection must follow the text, because setting the window text resets it. For the same
    // reason SyncChange runs both steps for a change of text.
    void SyncContent() override {
        SyncText();
        SyncSelection();
    }

    void SyncChange(Prop prop) override {
        if (prop == Prop::Text) {
            SyncContent();
        } else if (prop == Prop::Selection) {
            SyncSelection();
        }
    }

    Color DefaultBack() const override { return Color::System(kColorWindow); }
    Color DefaultFore() const override { return Color::System(kColorWindowText); }

private:
    void SyncText() {
        const std::string& text = box_.Text();
        // Locked is a design property; follow it should it change anyway.
        bool readOnly = (GetWindowLongA(hwnd_, GWL_STYLE) & ES_READONLY) != 0;
        if (readOnly != box_.Locked()) SendMessageA(hwnd_, EM_SETREADONLY, box_.Locked() ? TRUE : FALSE, 0);
        if (WindowText(hwnd_) == text) return;  // e.g. the user's own edit
        // EN_CHANGE arrives while SetWindowTextA is still running, so the flag needs to be up for
        // just this call.
        echo_ = true;
        SetWindowTextA(hwnd_, text.c_str());
        echo_ = false;
    }

    void SyncSelection() {
        WPARAM start = static_cast<WPARAM>(box_.SelStart());
        // EM_SETSEL wants a start and an end, not a length: SelStart 3 with SelLength 4 sends 3
        // and 7, and a length of 0 puts the caret at 3.
        SendMessageA(hwnd_, EM_SETSEL, start, static_cast<LPARAM>(start + static_cast<WPARAM>(box_.SelLength())));
    }

    TextBox& box_;
    bool echo_ = false;  // inside our own SetWindowText
};

// ---------------------------------------------------------------------------
// List boxes.

class ListBoxPeer : public Win32ControlPeer {
public:
    ListBoxPeer(Win32State& st, ListBox& list) : Win32ControlPeer(st, list), list_(list) {}

protected:
    WindowClass Class() const override {
        // There is no LBS_SORT, so LB_ADDSTRING appends at the end, which SyncItems relies on.
        // LBS_NOINTEGRALHEIGHT stops the platform from shrinking the box to whole rows, which
        // would part its height from the object's.
        return {"LISTBOX", WS_TABSTOP | WS_VSCROLL | LBS_NOINTEGRALHEIGHT, WS_EX_CLIENTEDGE};
    }

    void SyncContent() override { SyncItems(); }

    void SyncChange(Prop prop) override {
        if (prop == Prop::Items) SyncItems();
    }

    Color DefaultBack() const override { return Color::System(kColorWindow); }
    Color DefaultFore() const override { return Color::System(kColorWindowText); }

private:
    // Items only ever grow at the end or lose entries at the front, one
    // change per call; anything else rebuilds the list.
    void SyncItems() {
        const std::deque<std::string>& items = list_.Items();
        size_t n = items.size();
        if (!contentStale_ && n == mirrored_ + 1) {
            SendMessageA(hwnd_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(items.back().c_str()));
        } else if (!contentStale_ && n < mirrored_) {
            // Index 0 is deleted each time because the rest move up. With 5 entries mirrored and 3
            // left, i runs over 3 and 4, so the two oldest go.
            for (size_t i = n; i < mirrored_; ++i) SendMessageA(hwnd_, LB_DELETESTRING, 0, 0);
        } else if (contentStale_ || n != mirrored_) {
            RebuildItems();
            return;
        }
        mirrored_ = n;
        // The count alone cannot prove the guess right. Say the window holds a, b, c, d and, while
        // hidden, the list gains e and f and loses a, b and c. Then n is 3, one delete leaves b,
        // c, d, the counts agree, but b is not d, so the list is rebuilt.
        if (!FirstItemMatches()) RebuildItems();
    }

    // Only the count and the first entry are compared, so the check costs the same however long
    // the list is.
    bool FirstItemMatches() const {
        LRESULT count = SendMessageA(hwnd_, LB_GETCOUNT, 0, 0);
        const std::deque<std::string>& items = list_.Items();
        if (count != static_cast<LRESULT>(items.size())) return false;
        if (items.empty()) return true;
        LRESULT len = SendMessageA(hwnd_, LB_GETTEXTLEN, 0, 0);
        if (len != static_cast<LRESULT>(items.front().size())) return false;
        // LB_GETTEXTLEN leaves out the closing null that LB_GETTEXT writes, so the buffer has one
        // character more and is cut back afterwards.
        std::string first(static_cast<size_t>(len) + 1, '\0');
        SendMessageA(hwnd_, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(&first[0]));
        first.resize(static_cast<size_t>(len));
        return first == items.front();
    }

    void RebuildItems() {
        const std::deque<std::string>& items = list_.Items();
        // Drawing is off while the list is emptied and refilled, so a long list does not repaint
        // for each entry; InvalidateRect then paints the result once.
        SendMessageA(hwnd_, WM_SETREDRAW, FALSE, 0);
        SendMessageA(hwnd_, LB_RESETCONTENT, 0, 0);
        SendMessageA(hwnd_, LB_INITSTORAGE, items.size(), 0);
        for (const std::string& item : items)
            SendMessageA(hwnd_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
        SendMessageA(hwnd_, WM_SETREDRAW, TRUE, 0);
        InvalidateRect(hwnd_, nullptr, TRUE);
        mirrored_ = items.size();
    }

    ListBox& list_;
    size_t mirrored_ = 0;  // list items the window holds
};

// ---------------------------------------------------------------------------
// Picture boxes: an own class; WM_MOUSEMOVE raises MouseMove.

class PictureBoxPeer : public Win32ControlPeer {
public:
    PictureBoxPeer(Win32State& st, PictureBox& picture) : Win32ControlPeer(st, picture), picture_(picture) {}

    LRESULT CustomProc(UINT msg, WPARAM wp, LPARAM lp) override {
        if (msg != WM_MOUSEMOVE) return Win32ControlPeer::CustomProc(msg, wp, lp);
        // Notification-icon callbacks arrive here too: message 512 with
        // the mouse message number in lParam, so X is its low 16 bits
        // taken as they are, never sign-extended.
        PictureBox& pic = picture_;
        auto button = static_cast<int16_t>(wp & (MK_LBUTTON | MK_RBUTTON));
        // MK_SHIFT is 4 and MK_CONTROL 8, so the shift by two gives 1 for Shift, 2 for Ctrl and 3
        // for both. With the left button and Ctrl down, wp holds 9, giving button 1 and shift 2.
        auto shift = static_cast<int16_t>((wp & (MK_SHIFT | MK_CONTROL)) >> 2);
        // For example, a callback whose lParam is WM_LBUTTONDBLCLK, 0x0203, arrives as x 515 and y
        // 0.
        int32_t x = LOWORD(lp);
        int32_t y = HIWORD(lp);
        pic.Owner().GetRuntime().Dispatch([&pic, button, shift, x, y] { pic.RaiseMouseMove(button, shift, x, y); });
        return 0;
    }

protected:
    WindowClass Class() const override { return {kPictureClass, 0, WS_EX_CLIENTEDGE}; }

private:
    PictureBox& picture_;
};

template <class Peer, class Kind>
std::unique_ptr<Win32ControlPeer> Make(Win32State& st, Control& control) {
    // The cast is unchecked: Kind must be the control's real class, which the switch in
    // CreateControlPeer settles by pairing each ControlKind with its class.
    return std::make_unique<Peer>(st, static_cast<Kind&>(control));
}

}  // namespace

std::unique_ptr<ControlPeer> CreateControlPeer(Win32State& st, Control& control, HWND parent, int id) {
    std::unique_ptr<Win32ControlPeer> peer;
    // A new ControlKind needs its own case here, since Open is called on the result straight away.
    switch (control.Kind()) {
        case ControlKind::CommandButton:
            peer = Make<ButtonPeer, CommandButton>(st, control);
            break;
        case ControlKind::CheckBox:
            peer = Make<CheckBoxPeer, CheckBox>(st, control);
            break;
        case ControlKind::Label:
            peer = Make<LabelPeer, Label>(st, control);
            break;
        case ControlKind::TextBox:
            peer = Make<TextBoxPeer, TextBox>(st, control);
            break;
        case ControlKind::ListBox:
            peer = Make<ListBoxPeer, ListBox>(st, control);
            break;
        case ControlKind::PictureBox:
            peer = Make<PictureBoxPeer, PictureBox>(st, control);
            break;
    }
    peer->Open(parent, id);
    return peer;
}

}  // namespace tk
