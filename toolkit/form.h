// Windows: the form with its controls, timers and menus, and the slot that
// loads one on first reference.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "toolkit/controls.h"

namespace tk {

class FormPeer;
class Runtime;
class TimerPeer;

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
    Place design;  // left, top, and the client size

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

    // The native window is made on first need: a reference to its handle,
    // showing it, or a popup menu. A window that stays hidden and
    // unreferenced costs the platform nothing. The icon (of iconId) needs
    // no window; 0 while the form is not loaded.
    sys::Handle hWnd();
    sys::Handle IconHandle(IconSize size = IconSize::Large);

    // Whether the platform says this is the active window. Kept by the
    // backend; the program only reads it.
    bool Active() const { return active_; }
    void SetActiveFromPlatform(bool active) {
        if (active != active_) NoteChange();
        active_ = active;
    }
    // Counts every move, show, hide and change of activation of this
    // window, the toolkit's own and those the backend is told of (a raise
    // by anyone): an answer kept about the window holds only while the
    // count it was taken at stands.
    uint64_t Changes() const { return changes_; }
    void NoteChange() { ++changes_; }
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
    // Right after the native window is made, before it shows or has its
    // controls: what only a window can take (a region).
    std::function<void()> onWindowMade;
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
    CommandButton& AddCommandButton(std::string name, Place place, int index = -1);
    CheckBox& AddCheckBox(std::string name, Place place, int index = -1);
    Label& AddLabel(std::string name, Place place, int index = -1);
    TextBox& AddTextBox(std::string name, Place place, int index = -1);
    ListBox& AddListBox(std::string name, Place place, int index = -1);
    PictureBox& AddPictureBox(std::string name, Place place, int index = -1);
    Timer& AddTimer(std::string name, uint32_t intervalMs, bool enabled);
    Menu& AddMenu(std::string name, std::string caption, bool visible);

private:
    template <class T>
    T& Add(std::string name, Place place, int index);
    void Destroy();
    void DropPeers();

    Runtime& runtime_;
    std::string name_;
    Place bounds_;
    bool visible_ = false;
    bool active_ = false;
    uint64_t changes_ = 0;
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

}  // namespace tk
