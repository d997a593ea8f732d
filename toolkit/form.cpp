// Windows: loading from the design, the native window made on first need,
// moves in whole pixels, unloading, access keys and tab order; and timers.
#include "toolkit/form.h"

#include <algorithm>
#include <cctype>

#include "toolkit/backend.h"
#include "toolkit/runtime.h"

namespace tk {

namespace {

// Tab order: by TabIndex, controls with the same index in the order made.
void SortByTabIndex(std::vector<Control*>& controls) {
    std::stable_sort(controls.begin(), controls.end(),
                     [](const Control* a, const Control* b) { return a->TabIndex() < b->TabIndex(); });
}

}  // namespace
// ---------------------------------------------------------------------------
// Timer

Timer::Timer(Form& owner, std::string name, uint32_t intervalMs, bool enabled)
    : owner_(owner), name_(std::move(name)), interval_(intervalMs), enabled_(enabled) {}

Timer::~Timer() = default;

void Timer::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    if (peer_) peer_->Sync();
}

void Timer::SetInterval(uint32_t ms) {
    if (interval_ == ms) return;
    interval_ = ms;
    if (peer_) peer_->Sync();
}

void Timer::Fire() {
    if (enabled_ && interval_ > 0 && onTimer) onTimer();
}

void Timer::AttachPeer(std::unique_ptr<TimerPeer> peer) { peer_ = std::move(peer); }

// ---------------------------------------------------------------------------
// Form

Form::Form(Runtime& runtime, std::string name) : runtime_(runtime), name_(std::move(name)) {}

Form::~Form() { DropPeers(); }

void Form::DropPeers() {
    // Peers go before the objects they mirror, the form's own last (its
    // window is the controls' parent).
    for (auto& t : timers_) t->AttachPeer(nullptr);
    for (auto& c : controls_) c->AttachPeer(nullptr);
    peer_.reset();
}

template <class T>
T& Form::Add(std::string name, Place place, int index) {
    auto control = std::make_unique<T>(*this, std::move(name), index, place);
    T& ref = *control;
    controls_.push_back(std::move(control));
    return ref;
}

CommandButton& Form::AddCommandButton(std::string name, Place place, int index) {
    return Add<CommandButton>(std::move(name), place, index);
}
CheckBox& Form::AddCheckBox(std::string name, Place place, int index) {
    return Add<CheckBox>(std::move(name), place, index);
}
Label& Form::AddLabel(std::string name, Place place, int index) { return Add<Label>(std::move(name), place, index); }
TextBox& Form::AddTextBox(std::string name, Place place, int index) {
    return Add<TextBox>(std::move(name), place, index);
}
ListBox& Form::AddListBox(std::string name, Place place, int index) {
    return Add<ListBox>(std::move(name), place, index);
}
PictureBox& Form::AddPictureBox(std::string name, Place place, int index) {
    return Add<PictureBox>(std::move(name), place, index);
}

Timer& Form::AddTimer(std::string name, uint32_t intervalMs, bool enabled) {
    timers_.push_back(std::make_unique<Timer>(*this, std::move(name), intervalMs, enabled));
    return *timers_.back();
}

Menu& Form::AddMenu(std::string name, std::string caption, bool visible) {
    auto menu = std::make_unique<Menu>();
    menu->name = std::move(name);
    menu->caption = std::move(caption);
    menu->visible = visible;
    menus_.push_back(std::move(menu));
    return *menus_.back();
}

void Form::LoadForm(FormSlotBase* slot) {
    slot_ = slot;
    Backend& backend = runtime_.GetBackend();

    // The designed size is the client area; at run time Width and Height
    // are the outer size, frame and caption included.
    FrameSize frame = backend.Frame(*this);
    float tx = runtime_.TwipsPerPixelX();
    float ty = runtime_.TwipsPerPixelY();
    int32_t clientW = TwipsToPixels(design.width, tx);
    int32_t clientH = TwipsToPixels(design.height, ty);
    bounds_.width = PixelsToTwips(clientW + frame.left + frame.right, tx);
    bounds_.height = PixelsToTwips(clientH + frame.top + frame.bottom, ty);
    bounds_.left = design.left;
    bounds_.top = design.top;
    if (startUpPosition == StartUpPosition::CenterOwner) {
        // Shown without an owner, so centred on the screen.
        int32_t outerW = clientW + frame.left + frame.right;
        int32_t outerH = clientH + frame.top + frame.bottom;
        sys::PixelEdges primary = backend.Screen().Primary();
        bounds_.left = PixelsToTwips(primary.left + (primary.right - primary.left - outerW) / 2, tx);
        bounds_.top = PixelsToTwips(primary.top + (primary.bottom - primary.top - outerH) / 2, ty);
    }

    loaded_ = true;
    for (auto& t : timers_) t->AttachPeer(backend.CreateTimer(*t));
    if (onLoad) onLoad();
}

void Form::Realize(bool withControls) {
    if (!loaded_) return;
    if (!peer_) {
        peer_ = runtime_.GetBackend().CreateForm(*this);
        if (onWindowMade) onWindowMade();
    }
    if (!withControls) return;
    std::vector<Control*> order;
    for (auto& c : controls_) {
        if (!c->Peer()) order.push_back(c.get());
    }
    SortByTabIndex(order);
    for (Control* c : order) c->AttachPeer(peer_->CreateControl(*c));
}

void Form::RealizeControl(Control& control) {
    Realize(false);
    if (peer_ && !control.Peer()) control.AttachPeer(peer_->CreateControl(control));
}

void Form::Destroy() {
    DropPeers();
    loaded_ = false;
    visible_ = false;
    active_ = false;
}

void Form::SetLeft(Twips left) { Move(left, bounds_.top, bounds_.width, bounds_.height); }
void Form::SetTop(Twips top) { Move(bounds_.left, top, bounds_.width, bounds_.height); }

void Form::Move(Twips left, Twips top, Twips width, Twips height) {
    // The window stands on whole pixels: Left, Top, Width and Height read
    // back what it was given, not the twips asked for, so every bound
    // computed from them matches the window on the screen.
    float tx = runtime_.TwipsPerPixelX();
    float ty = runtime_.TwipsPerPixelY();
    bounds_ = Place{PixelsToTwips(TwipsToPixels(left, tx), tx), PixelsToTwips(TwipsToPixels(top, ty), ty),
                   PixelsToTwips(TwipsToPixels(width, tx), tx), PixelsToTwips(TwipsToPixels(height, ty), ty)};
    NoteChange();
    if (peer_) peer_->Sync(Prop::Bounds);
}

void Form::SetVisible(bool visible) {
    if (visible_ == visible) {
        // Showing a shown window is how an opener brings it back: from
        // minimized, and to the front. The borderless panel is shown by
        // its poll many times a second and never comes forward by itself.
        if (visible && peer_ && border != BorderStyle::None) peer_->Sync(Prop::Visible);
        return;
    }
    if (visible) Realize(true);
    visible_ = visible;
    if (!visible) active_ = false;
    NoteChange();
    if (peer_) peer_->Sync(Prop::Visible);
}

void Form::SetCaption(std::string text) {
    caption = std::move(text);
    if (peer_) peer_->Sync(Prop::Caption);
}

sys::Handle Form::hWnd() {
    Realize(false);
    return peer_ ? peer_->Handle() : 0;
}

bool Form::Covered() const { return peer_ && peer_->Covered(); }

std::optional<sys::Handle> ActivationHeir(sys::Handle own, sys::Handle foreground, const WindowFacts* before,
                                          const std::function<bool(WindowFacts&)>& nextBelow) {
    if (own == 0 || foreground != own) return std::nullopt;
    auto takes = [](const WindowFacts& w) { return w.window != 0 && w.shown && w.enabled && !w.toolWindow; };
    if (before && takes(*before)) return before->window;
    for (WindowFacts w; nextBelow(w); w = WindowFacts{})
        if (takes(w)) return w.window;
    return sys::Handle{0};
}

void Form::YieldActivation() {
    if (peer_) peer_->YieldActivation();
}

sys::Handle Form::IconHandle(IconSize size) {
    // The icon needs no window: a hidden form's is the notification icon.
    if (!loaded_ || iconId == 0) return 0;
    return runtime_.GetBackend().Icon(iconId, size);
}

void Form::PopupMenu(Menu& menu) {
    Realize(false);
    int chosen = runtime_.GetBackend().PopupMenu(*this, menu);
    if (chosen < 0 || chosen >= static_cast<int>(menu.items.size())) return;
    MenuItem& item = menu.items[static_cast<size_t>(chosen)];
    if (!item.IsSeparator() && item.onClick) item.onClick();
}

bool Form::Unload(UnloadMode mode) {
    int cancel = 0;
    if (onQueryUnload) onQueryUnload(cancel, mode);
    if (cancel != 0) return false;
    Destroy();
    if (slot_) slot_->Release();  // frees this object once no handler runs
    return true;
}

bool Form::AccessKey(char key) {
    char wanted = static_cast<char>(std::tolower(static_cast<unsigned char>(key)));
    if (wanted == 0) return false;
    for (Control* c : TabOrder()) {
        if (c->Press(wanted)) return true;
    }
    return false;
}

std::vector<Control*> Form::TabOrder() const {
    std::vector<Control*> order;
    for (auto& c : controls_) {
        if (c->Visible() && c->Enabled() && c->Focusable()) order.push_back(c.get());
    }
    SortByTabIndex(order);
    return order;
}

}  // namespace tk
