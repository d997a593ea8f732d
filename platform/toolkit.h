// The forms toolkit: windows, controls, timers, menus, message boxes and
// the screen, as the program's handlers use them.
//
// Every object here owns its state; that state is the truth. A backend
// (platform/backend.h) gives each object a peer that mirrors it: real
// windows in win32_backend, nothing at all in headless_backend. This
// header never includes a platform header.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/numeric.h"
#include "platform/records.h"

namespace tk {

class Backend;
class ControlPeer;
class Form;
class FormPeer;
class Runtime;
class TimerPeer;

// A colour: red, green, blue, or a system colour by its Win32 index.
struct Color {
    uint32_t value = 0;  // 0x00BBGGRR, or 0x80000000 | index for a system colour

    static constexpr Color Rgb(uint8_t r, uint8_t g, uint8_t b) {
        return Color{static_cast<uint32_t>(r) | (static_cast<uint32_t>(g) << 8) | (static_cast<uint32_t>(b) << 16)};
    }
    static constexpr Color System(int index) { return Color{0x80000000u | static_cast<uint32_t>(index)}; }
    constexpr bool IsSystem() const { return (value & 0x80000000u) != 0; }
    constexpr int SystemIndex() const { return static_cast<int>(value & 0xFFu); }
    constexpr bool operator==(const Color& o) const { return value == o.value; }
};

// System colour indexes the program names.
constexpr int kColorActiveCaption = 2;
constexpr int kColorCaptionText = 9;
constexpr int kColorHighlight = 13;
constexpr int kColorHighlightText = 14;
constexpr int kColorBtnFace = 15;
constexpr int kColorWindow = 5;
constexpr int kColorWindowText = 8;
constexpr int kColorBtnText = 18;

struct Font {
    std::string face = "MS Sans Serif";
    float size = 8.25f;  // points
    int weight = 400;
    bool italic = false;
    bool underline = false;
    bool strikethrough = false;
    int charset = 0;
};

// A place and size in twips, in the owner's client coordinates.
struct Rect {
    Twips left = 0;
    Twips top = 0;
    Twips width = 0;
    Twips height = 0;
};

// Which part of an object's state changed, so a peer mirrors only that.
enum class Prop { Bounds, Visible, Enabled, Text, Colors, Font, Value, Items, Selection, Caption };

enum class ControlKind { CommandButton, CheckBox, Label, TextBox, ListBox, PictureBox };

// Why a window is being unloaded, as QueryUnload is told.
enum class UnloadMode { FromControlMenu = 0, FromCode = 1, AppWindows = 2, TaskManager = 3 };

// Message box buttons and answers.
constexpr int kMbOkOnly = 0;
constexpr int kIdOk = 1;

// ---------------------------------------------------------------------------
// Controls

class Control {
public:
    Control(Form& owner, ControlKind kind, std::string name, int index, Rect design);
    virtual ~Control();
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    ControlKind Kind() const { return kind_; }
    const std::string& Name() const { return name_; }
    int Index() const { return index_; }  // -1 when not in a control array
    Form& Owner() const { return owner_; }

    Twips Left() const { return bounds_.left; }
    Twips Top() const { return bounds_.top; }
    Twips Width() const { return bounds_.width; }
    Twips Height() const { return bounds_.height; }
    const Rect& Bounds() const { return bounds_; }
    void Move(Twips left, Twips top, Twips width, Twips height);

    bool Visible() const { return visible_; }
    Control& SetVisible(bool visible);
    bool Enabled() const { return enabled_; }
    Control& SetEnabled(bool enabled);
    int TabIndex() const { return tabIndex_; }
    Control& SetTabIndex(int index);
    // Whether the control can take the keyboard focus at all.
    virtual bool Focusable() const { return true; }

    const std::optional<Color>& BackColor() const { return backColor_; }
    const std::optional<Color>& ForeColor() const { return foreColor_; }
    Control& SetBackColor(Color c);
    Control& SetForeColor(Color c);
    // Absent: the toolkit's default font.
    const std::optional<Font>& GetFont() const { return font_; }
    Control& SetFont(const Font& font);

    sys::Handle hWnd() const;
    void AttachPeer(std::unique_ptr<ControlPeer> peer);
    ControlPeer* Peer() const { return peer_.get(); }

protected:
    void Changed(Prop prop);
    Rect bounds_;

private:
    Form& owner_;
    ControlKind kind_;
    std::string name_;
    int index_;
    bool visible_ = true;
    bool enabled_ = true;
    int tabIndex_ = 0;
    std::optional<Color> backColor_;
    std::optional<Color> foreColor_;
    std::optional<Font> font_;
    std::unique_ptr<ControlPeer> peer_;
};

// The character after a single "&" in a caption, lowercased; 0 when none.
char AccessKeyOf(const std::string& caption);

class CommandButton : public Control {
public:
    CommandButton(Form& owner, std::string name, int index, Rect design);

    const std::string& Caption() const { return caption_; }
    CommandButton& SetCaption(std::string caption);
    // Graphical style: filled with the background colour.
    bool Graphical() const { return graphical_; }
    CommandButton& SetGraphical(bool graphical);

    // Setting Value to true raises Click before it returns.
    void SetValue(bool value);
    // Raises Click, as a user's click or access key does.
    void Click();

    std::function<void()> onClick;

private:
    std::string caption_;
    bool graphical_ = false;
};

class CheckBox : public Control {
public:
    CheckBox(Form& owner, std::string name, int index, Rect design);

    const std::string& Caption() const { return caption_; }
    CheckBox& SetCaption(std::string caption);
    int Value() const { return value_; }  // 0 unchecked, 1 checked
    void SetValue(int value);
    // The user clicked the box (or pressed its access key).
    void UserToggle();

private:
    std::string caption_;
    int value_ = 0;
};

class Label : public Control {
public:
    Label(Form& owner, std::string name, int index, Rect design);
    bool Focusable() const override { return false; }

    const std::string& Caption() const { return caption_; }
    // The caption as shown: up to its first NUL.
    std::string ShownCaption() const { return UpToNul(caption_); }
    Label& SetCaption(std::string caption);
    bool AutoSize() const { return autoSize_; }
    Label& SetAutoSize(bool autoSize);

private:
    void FitToCaption();
    std::string caption_;
    bool autoSize_ = false;
};

class TextBox : public Control {
public:
    TextBox(Form& owner, std::string name, int index, Rect design);

    const std::string& Text() const { return text_; }
    // An assigned text stays only up to its first NUL; the selection
    // collapses to the start.
    TextBox& SetText(const std::string& text);
    bool MultiLine() const { return multiLine_; }
    TextBox& SetMultiLine(bool multiLine);
    bool Locked() const { return locked_; }
    TextBox& SetLocked(bool locked);

    // 0-based; setting it clips to the text and empties the selection.
    int32_t SelStart() const { return selStart_; }
    void SetSelStart(int32_t start);
    // Clipped to the end of the text.
    int32_t SelLength() const { return selLength_; }
    void SetSelLength(int32_t length);
    std::string SelText() const;
    // Replaces the selection; the caret ends after the new text.
    void SetSelText(const std::string& text);

    // The user changed the text (only when not locked).
    void UserEdited(const std::string& text);

private:
    std::string text_;
    bool multiLine_ = false;
    bool locked_ = false;
    int32_t selStart_ = 0;
    int32_t selLength_ = 0;
};

class ListBox : public Control {
public:
    // Counts and indexes are 16-bit signed.
    static constexpr int32_t kMaxItems = 32767;

    ListBox(Form& owner, std::string name, int index, Rect design);

    // Appends the text up to its first NUL; false when the list is full.
    bool AddItem(const std::string& text);
    // Removes the first `count` entries (oldest first).
    void RemoveFirst(int32_t count);
    int16_t ListCount() const { return static_cast<int16_t>(items_.size()); }
    const std::string& List(int32_t index) const { return items_.at(static_cast<size_t>(index)); }
    const std::deque<std::string>& Items() const { return items_; }

private:
    std::deque<std::string> items_;
};

class PictureBox : public Control {
public:
    PictureBox(Form& owner, std::string name, int index, Rect design);
    bool Focusable() const override { return false; }

    // The window received a mouse message: X and Y come from the low and
    // high 16 bits of its second parameter, in twips.
    void RaiseMouseMoveFromMessage(uint32_t wParam, uint32_t lParam);

    // button, shift, x, y (twips)
    std::function<void(int16_t, int16_t, float, float)> onMouseMove;
};

// ---------------------------------------------------------------------------
// Timers and menus

class Timer {
public:
    Timer(Form& owner, std::string name, uint32_t intervalMs, bool enabled);
    ~Timer();
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    const std::string& Name() const { return name_; }
    Form& Owner() const { return owner_; }
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    uint32_t Interval() const { return interval_; }
    void SetInterval(uint32_t ms);

    // The backend calls this at most once per interval while enabled.
    void Fire();
    std::function<void()> onTimer;

    void AttachPeer(std::unique_ptr<TimerPeer> peer);

private:
    Form& owner_;
    std::string name_;
    uint32_t interval_;
    bool enabled_;
    std::unique_ptr<TimerPeer> peer_;
};

struct MenuItem {
    std::string name;
    std::string caption;  // "-" is a separator
    std::function<void()> onClick;
    bool IsSeparator() const { return caption == "-"; }
};

struct Menu {
    std::string name;
    std::string caption;
    bool visible = true;
    std::vector<MenuItem> items;
};

// ---------------------------------------------------------------------------
// Windows

enum class BorderStyle { None, Sizable };
enum class StartUpPosition { Manual = 0, CenterOwner = 1 };

class FormSlotBase {
public:
    virtual ~FormSlotBase() = default;
    // The form was unloaded; the next reference loads it afresh.
    virtual void Release() = 0;
};

class Form {
public:
    Form(Runtime& runtime, std::string name);
    virtual ~Form();
    Form(const Form&) = delete;
    Form& operator=(const Form&) = delete;

    Runtime& GetRuntime() const { return runtime_; }
    const std::string& Name() const { return name_; }

    // --- design: set in the constructor, before the window is created
    std::string caption;
    BorderStyle border = BorderStyle::Sizable;
    bool showInTaskbar = true;
    StartUpPosition startUpPosition = StartUpPosition::Manual;
    int iconId = 0;  // resource id; 0 for none
    std::optional<Color> backColor;
    Rect design;  // left, top, and the client size

    // --- run time
    Twips Left() const { return bounds_.left; }
    Twips Top() const { return bounds_.top; }
    Twips Width() const { return bounds_.width; }    // outer size
    Twips Height() const { return bounds_.height; }  // outer size
    // Each reads back in whole pixels of the screen, as the window stands.
    void SetLeft(Twips left);
    void SetTop(Twips top);
    void Move(Twips left, Twips top, Twips width, Twips height);
    bool Visible() const { return visible_; }
    void SetVisible(bool visible);
    void Hide() { SetVisible(false); }
    const std::string& Caption() const { return caption; }
    void SetCaption(std::string text);

    // The native window is made on first need: a reference to its handle
    // or icon, showing it, or a popup menu. A window that stays hidden and
    // unreferenced costs the platform nothing.
    sys::Handle hWnd();
    sys::Handle IconHandle();

    // Whether the platform says this is the active window. Kept by the
    // backend; the program only reads it.
    bool Active() const { return active_; }
    void SetActiveFromPlatform(bool active) { active_ = active; }
    // Whether another shown window stands above this one, over part of it,
    // and would go below it on a raise (a topmost one would not), as the
    // platform tells.
    bool Covered() const;
    // Hands the activation on, as hiding an active window does: to the
    // window that was active before this one took it, or else to the next
    // shown window below it. For a window that stays shown but where the
    // user cannot reach it (moved beyond the screen's edge), which the
    // platform would otherwise leave active, taking the keys.
    void YieldActivation();

    // Shows the menu's items at the pointer; returns when it closes, after
    // the chosen item's Click has run.
    void PopupMenu(Menu& menu);

    // Unloads: QueryUnload may cancel; otherwise the window is destroyed.
    // Returns false when cancelled.
    bool Unload(UnloadMode mode = UnloadMode::FromCode);
    // The close box or the system close command.
    void RequestClose() { Unload(UnloadMode::FromControlMenu); }
    // Alt+letter: clicks the control with that access key. True if one did.
    bool AccessKey(char key);
    // Controls that take the focus, in tab order.
    std::vector<Control*> TabOrder() const;

    std::function<void()> onLoad;
    std::function<void(int& cancel, UnloadMode mode)> onQueryUnload;

    const std::vector<std::unique_ptr<Control>>& Controls() const { return controls_; }
    const std::vector<std::unique_ptr<Timer>>& Timers() const { return timers_; }
    FormPeer* Peer() const { return peer_.get(); }

    // Sets the window up from its design, then raises Load. FormSlot calls
    // it on first reference.
    void LoadForm(FormSlotBase* slot);
    bool IsLoaded() const { return loaded_; }
    // Makes the native window, and with the controls their windows too.
    void Realize(bool withControls);
    // Makes the native window and that one control's.
    void RealizeControl(Control& control);

protected:
    CommandButton& AddCommandButton(std::string name, Rect place, int index = -1);
    CheckBox& AddCheckBox(std::string name, Rect place, int index = -1);
    Label& AddLabel(std::string name, Rect place, int index = -1);
    TextBox& AddTextBox(std::string name, Rect place, int index = -1);
    ListBox& AddListBox(std::string name, Rect place, int index = -1);
    PictureBox& AddPictureBox(std::string name, Rect place, int index = -1);
    Timer& AddTimer(std::string name, uint32_t intervalMs, bool enabled);
    Menu& AddMenu(std::string name, std::string caption, bool visible);

private:
    template <class T>
    T& Add(std::string name, Rect place, int index);
    void Destroy();
    void DropPeers();

    Runtime& runtime_;
    std::string name_;
    Rect bounds_;
    bool visible_ = false;
    bool active_ = false;
    std::vector<std::unique_ptr<Control>> controls_;
    std::vector<std::unique_ptr<Timer>> timers_;
    std::vector<std::unique_ptr<Menu>> menus_;
    std::unique_ptr<FormPeer> peer_;
    bool loaded_ = false;
    FormSlotBase* slot_ = nullptr;
};

// One instance of a window class, loaded on first reference: Get() creates
// the window and runs its Load before returning. A reference made from
// inside Load gets the window being loaded.
template <class T>
class FormSlot : public FormSlotBase {
public:
    explicit FormSlot(std::function<std::unique_ptr<T>()> make) : make_(std::move(make)) {}

    T& Get() {
        if (!form_) {
            form_ = make_();
            form_->LoadForm(this);
        }
        return *form_;
    }
    T& operator*() { return Get(); }
    T* operator->() { return &Get(); }
    bool Loaded() const { return form_ != nullptr; }
    // Only for looking without loading.
    T* IfLoaded() const { return form_.get(); }

    void Release() override;

private:
    std::function<std::unique_ptr<T>()> make_;
    std::unique_ptr<T> form_;
};

// ---------------------------------------------------------------------------
// The screen, the application, and the event loop's rules

// A rectangle of whole pixels in the desk's coordinates, where the primary
// monitor's top-left corner is 0, 0; right and bottom lie just outside it.
struct PixelRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    constexpr bool Contains(int32_t x, int32_t y) const { return x >= left && x < right && y >= top && y < bottom; }
    constexpr bool operator==(const PixelRect& o) const {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
    constexpr bool operator!=(const PixelRect& o) const { return !(*this == o); }
};

// A monitor as the platform lists it.
struct Monitor {
    PixelRect bounds;
    uint64_t id = 0;  // the platform's handle, for asking its work area
    constexpr bool operator==(const Monitor& o) const { return bounds == o.bounds && id == o.id; }
    constexpr bool operator!=(const Monitor& o) const { return !(*this == o); }
};

// The monitors and the twips-per-pixel factors. The factors are the
// system's, the same on every monitor.
struct ScreenMetrics {
    std::vector<Monitor> monitors{Monitor{PixelRect{0, 0, 1024, 768}, 0}};
    float twipsPerPixelX = 15;
    float twipsPerPixelY = 15;

    // The monitor at the desk's bottom-right corner, where the pointer
    // stops: of all, the one with the greatest right edge, and among those
    // the one with the greatest bottom. With no monitor listed, a 1024 x
    // 768 one at 0, 0.
    Monitor Corner() const;
    // The primary monitor (its top-left corner is the desk's 0, 0), where
    // a window without an owner is centred; the first listed when none is.
    PixelRect Primary() const;
};

// Thrown by Runtime::End on backends where ending cannot simply stop the
// process (the headless one); nothing in the program catches it.
struct ProgramEnded {};

class Runtime {
public:
    explicit Runtime(Backend& backend);
    ~Runtime();

    Backend& GetBackend() const { return backend_; }

    // The screen is the monitor at the desk's bottom-right corner
    // (ScreenMetrics::Corner): its width and height are its right and
    // bottom edges in twips of the desk's coordinates, so that on the
    // primary monitor alone they are its size. The backend lists the
    // monitors once per event, so a change of resolution or of monitors
    // (which the platform may make without a notice) shows at the next
    // event, and the reads of one handler agree until it waits in a
    // message box or menu while other events run. Outside any event each
    // call reads afresh.
    Twips ScreenWidth() const;
    Twips ScreenHeight() const;
    // That monitor, in pixels.
    PixelRect ScreenBounds() const;
    // The right edge of that monitor's work area in twips: left of the
    // screen's right edge where a taskbar or another desktop toolbar is
    // docked there, else the screen's right edge. Asked of the platform
    // once per monitor and kept until the monitor changes or the platform
    // tells of a new work area (WorkAreaChanged).
    Twips WorkAreaRight() const;
    // The platform told that the work area may have changed.
    void WorkAreaChanged() { workArea_.reset(); }
    // Whether the work area will be answered without asking the platform.
    bool WorkAreaKnown() const { return workArea_.has_value(); }
    float TwipsPerPixelX() const;
    float TwipsPerPixelY() const;

    // The application's title, shown on message boxes without a title.
    std::string title = "Talvora";
    // Modal message box; other events may run while it is open.
    int MsgBox(const std::string& prompt, int buttons = kMbOkOnly, const std::optional<std::string>& title = {});
    // Whether the application shows in the task list.
    bool TaskVisible() const { return taskVisible_; }
    void SetTaskVisible(bool visible);

    // The platform's taskbar was created again (it restarted).
    std::function<void()> onTaskbarCreated;
    // The window and the registered message that bring onTaskbarCreated.
    struct Broadcast {
        sys::Handle window = 0;
        uint32_t message = 0;
    };
    Broadcast TaskbarCreatedBroadcast() const;

    // Ends the program at once: no further handler runs.
    [[noreturn]] void End();
    bool Ended() const { return ended_; }

    // Every event from a backend runs through here: nothing runs after
    // the end, windows unloaded inside a handler are freed once no handler
    // is running, and an exception a handler lets out goes on or stops
    // here as the backend says (Backend::HandlerFailed).
    void Dispatch(const std::function<void()>& handler);
    void Bury(std::unique_ptr<Form> form);

private:
    ScreenMetrics Screen() const;

    Backend& backend_;
    mutable std::optional<ScreenMetrics> screen_;  // this event's reading
    struct KnownWorkArea {
        Monitor monitor;
        PixelRect work;
    };
    mutable std::optional<KnownWorkArea> workArea_;  // for the corner monitor
    bool taskVisible_ = true;
    bool ended_ = false;
    int depth_ = 0;
    std::vector<std::unique_ptr<Form>> graveyard_;
};

template <class T>
void FormSlot<T>::Release() {
    if (form_) form_->GetRuntime().Bury(std::move(form_));
}

}  // namespace tk
