// The forms toolkit's objects and the runtime that runs their events.
#include "platform/toolkit.h"

#include <algorithm>
#include <cctype>

#include "platform/backend.h"

namespace tk {

namespace {

// Tab order: by TabIndex, controls with the same index in the order made.
void SortByTabIndex(std::vector<Control*>& controls) {
    // Equal indexes keep the sequence the callers filled in, which is creation order, because the
    // sort is stable. TabIndex starts at 0, so a form that sets none tabs through its controls as
    // they were added.
    std::stable_sort(controls.begin(), controls.end(),
                     [](const Control* a, const Control* b) { return a->TabIndex() < b->TabIndex(); });
}

}  // namespace

// ---------------------------------------------------------------------------
// Control

Control::Control(Form& owner, ControlKind kind, std::string name, int index, Rect design)
    : bounds_(design), owner_(owner), kind_(kind), name_(std::move(name)), index_(index) {}

// Defined here because the header only declares ControlPeer, and destroying the unique_ptr needs
// the complete type.
Control::~Control() = default;

// Setters store the new state first and call this afterwards. Without a peer there is nothing to
// notify, and the state just waits in the object.
void Control::Changed(Prop prop) {
    if (peer_) peer_->Sync(prop);
}

void Control::Move(Twips left, Twips top, Twips width, Twips height) {
    bounds_ = Rect{left, top, width, height};
    Changed(Prop::Bounds);
}

Control& Control::SetVisible(bool visible) {
    // Only a real change reaches the peer, so handlers may set the same value repeatedly at no
    // cost.
    if (visible_ != visible) {
        visible_ = visible;
        Changed(Prop::Visible);
    }
    return *this;
}

Control& Control::SetEnabled(bool enabled) {
    if (enabled_ != enabled) {
        enabled_ = enabled;
        Changed(Prop::Enabled);
    }
    return *this;
}

// No peer is told, because the index is read only when controls are sorted, in Realize and
// TabOrder.
Control& Control::SetTabIndex(int index) {
    tabIndex_ = index;
    return *this;
}

Control& Control::SetBackColor(Color c) {
    backColor_ = c;
    Changed(Prop::Colors);
    return *this;
}

Control& Control::SetForeColor(Color c) {
    foreColor_ = c;
    Changed(Prop::Colors);
    return *this;
}

Control& Control::SetFont(const Font& font) {
    font_ = font;
    Changed(Prop::Font);
    return *this;
}

// A const getter that may create the native window on first use, hence the const_cast. It gives 0
// while the form is not loaded, since Realize then makes nothing.
sys::Handle Control::hWnd() const {
    if (!peer_) owner_.RealizeControl(const_cast<Control&>(*this));
    return peer_ ? peer_->Handle() : 0;
}

void Control::AttachPeer(std::unique_ptr<ControlPeer> peer) { peer_ = std::move(peer); }

char AccessKeyOf(const std::string& caption) {
    // Stops one short of the end, so a trailing "&" counts as no key. For "Save && E&xit" the
    // doubled pair is skipped and the result is 'x'.
    for (size_t i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != '&') continue;
        if (caption[i + 1] == '&') {  // "&&" is a literal ampersand
            ++i;
            continue;
        }
        // The cast to unsigned char matters: tolower is undefined for negative values, which a
        // plain char above 127 can be.
        return static_cast<char>(std::tolower(static_cast<unsigned char>(caption[i + 1])));
    }
    return 0;
}

// ---------------------------------------------------------------------------
// CommandButton

CommandButton::CommandButton(Form& owner, std::string name, int index, Rect design)
    : Control(owner, ControlKind::CommandButton, std::move(name), index, design) {}

CommandButton& CommandButton::SetCaption(std::string caption) {
    caption_ = std::move(caption);
    Changed(Prop::Caption);
    return *this;
}

// Reported as a colour change because the style decides whether the background colour fills the
// button.
CommandButton& CommandButton::SetGraphical(bool graphical) {
    graphical_ = graphical;
    Changed(Prop::Colors);
    return *this;
}

// No value is stored: true acts as a click, and false does nothing.
void CommandButton::SetValue(bool value) {
    if (value) Click();
}

void CommandButton::Click() {
    // Calling an empty std::function throws, so a button without a handler is tested for first.
    if (onClick) onClick();
}

// ---------------------------------------------------------------------------
// CheckBox

CheckBox::CheckBox(Form& owner, std::string name, int index, Rect design)
    : Control(owner, ControlKind::CheckBox, std::move(name), index, design) {}

CheckBox& CheckBox::SetCaption(std::string caption) {
    caption_ = std::move(caption);
    Changed(Prop::Caption);
    return *this;
}

void CheckBox::SetValue(int value) {
    value_ = value;
    Changed(Prop::Value);
}

// Anything other than 1 becomes 1, so a stored 2 goes to 1 and then to 0. Going through SetValue
// also updates the peer.
void CheckBox::UserToggle() { SetValue(value_ == 1 ? 0 : 1); }

// ---------------------------------------------------------------------------
// Label

Label::Label(Form& owner, std::string name, int index, Rect design)
    : Control(owner, ControlKind::Label, std::move(name), index, design) {}

Label& Label::SetCaption(std::string caption) {
    caption_ = std::move(caption);
    // The measurement reads caption_, so it must follow the assignment. An auto-sized label
    // reports its bounds first and its caption second.
    if (autoSize_) FitToCaption();
    Changed(Prop::Caption);
    return *this;
}

Label& Label::SetAutoSize(bool autoSize) {
    autoSize_ = autoSize;
    if (autoSize_) FitToCaption();
    return *this;
}

// Measures in pixels and stores twips: at 15 twips per pixel, a text 40 pixels wide gives a width
// of 600. Left and top stay put, so the label grows to the right and downwards.
void Label::FitToCaption() {
    Runtime& rt = Owner().GetRuntime();
    PixelSize px = rt.GetBackend().MeasureText(GetFont(), ShownCaption());
    bounds_.width = PixelsToTwips(px.width, rt.TwipsPerPixelX());
    bounds_.height = PixelsToTwips(px.height, rt.TwipsPerPixelY());
    Changed(Prop::Bounds);
}

// ---------------------------------------------------------------------------
// TextBox

TextBox::TextBox(Form& owner, std::string name, int index, Rect design)
    : Control(owner, ControlKind::TextBox, std::move(name), index, design) {}

TextBox& TextBox::SetText(const std::string& text) {
    text_ = UpToNul(text);
    selStart_ = 0;
    selLength_ = 0;
    Changed(Prop::Text);
    return *this;
}

TextBox& TextBox::SetMultiLine(bool multiLine) {
    multiLine_ = multiLine;
    return *this;
}

TextBox& TextBox::SetLocked(bool locked) {
    locked_ = locked;
    return *this;
}

void TextBox::SetSelStart(int32_t start) {
    int32_t length = static_cast<int32_t>(text_.size());
    // The length itself is allowed and puts the caret after the last character: in "hello", 9
    // becomes 5 and -2 becomes 0. Emptying the selection keeps start plus length within the text,
    // which the other selection methods rely on.
    selStart_ = std::clamp(start, 0, length);
    selLength_ = 0;
    Changed(Prop::Selection);
}

void TextBox::SetSelLength(int32_t length) {
    // Never negative, because selStart_ is kept within the text. With "hello" and a start of 3, a
    // requested length of 10 becomes 2.
    int32_t room = static_cast<int32_t>(text_.size()) - selStart_;
    selLength_ = std::clamp(length, 0, room);
    Changed(Prop::Selection);
}

std::string TextBox::SelText() const {
    // substr throws if the start lies past the end; the clamping wherever the text or selection
    // changes prevents that.
    return text_.substr(static_cast<size_t>(selStart_), static_cast<size_t>(selLength_));
}

// Works on a locked box too, since locked_ only stops the user's edits. Selecting "ell" in "hello"
// and assigning "ipp" gives "hippo" with the caret at 4; with an empty selection the text is
// simply inserted.
void TextBox::SetSelText(const std::string& text) {
    std::string inserted = UpToNul(text);
    text_.replace(static_cast<size_t>(selStart_), static_cast<size_t>(selLength_), inserted);
    selStart_ += static_cast<int32_t>(inserted.size());
    selLength_ = 0;
    Changed(Prop::Text);
}

// Takes over text the user typed and does not call Changed, so nothing is sent back to the peer.
// The selection is only trimmed to fit: start 8 and length 4, with 9 characters left, become 8 and
// 1.
void TextBox::UserEdited(const std::string& text) {
    if (locked_) return;
    text_ = UpToNul(text);
    int32_t length = static_cast<int32_t>(text_.size());
    selStart_ = std::min(selStart_, length);
    selLength_ = std::min(selLength_, length - selStart_);
}

// ---------------------------------------------------------------------------
// ListBox

ListBox::ListBox(Form& owner, std::string name, int index, Rect design)
    : Control(owner, ControlKind::ListBox, std::move(name), index, design) {}

bool ListBox::AddItem(const std::string& text) {
    // The limit is the largest int16_t, which keeps the narrowing cast in ListCount exact.
    if (static_cast<int32_t>(items_.size()) >= kMaxItems) return false;
    items_.push_back(UpToNul(text));
    Changed(Prop::Items);
    return true;
}

void ListBox::RemoveFirst(int32_t count) {
    // Negative counts are raised to 0 before the cast, which would otherwise turn -1 into a huge
    // number and empty the list. Asking for 10 of 3 entries removes 3.
    size_t n = std::min(items_.size(), static_cast<size_t>(std::max(count, 0)));
    items_.erase(items_.begin(), items_.begin() + static_cast<std::ptrdiff_t>(n));
    if (n > 0) Changed(Prop::Items);
}

// ---------------------------------------------------------------------------
// PictureBox

PictureBox::PictureBox(Form& owner, std::string name, int index, Rect design)
    : Control(owner, ControlKind::PictureBox, std::move(name), index, design) {}

// Unpacks the raw message: at 15 twips per pixel, lParam 0x0014000A gives x 150 and y 300, and
// wParam 0x5 gives button 1 and shift 1. The halves are read as unsigned, so x and y are never
// negative.
void PictureBox::RaiseMouseMoveFromMessage(uint32_t wParam, uint32_t lParam) {
    if (!onMouseMove) return;
    Runtime& rt = Owner().GetRuntime();
    int16_t button = static_cast<int16_t>(wParam & 0x3);  // MK_LBUTTON | MK_RBUTTON
    int16_t shift = static_cast<int16_t>((wParam >> 2) & 0x3);  // MK_SHIFT | MK_CONTROL
    float x = static_cast<float>(lParam & 0xFFFFu) * rt.TwipsPerPixelX();
    float y = static_cast<float>((lParam >> 16) & 0xFFFFu) * rt.TwipsPerPixelY();
    onMouseMove(button, shift, x, y);
}

// ---------------------------------------------------------------------------
// Timer

Timer::Timer(Form& owner, std::string name, uint32_t intervalMs, bool enabled)
    : owner_(owner), name_(std::move(name)), interval_(intervalMs), enabled_(enabled) {}

Timer::~Timer() = default;

void Timer::SetEnabled(bool enabled) {
    // An unchanged value returns early, so the peer gets no needless Sync.
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    if (peer_) peer_->Sync();
}

void Timer::SetInterval(uint32_t ms) {
    if (interval_ == ms) return;
    interval_ = ms;
    if (peer_) peer_->Sync();
}

// Checks the state again at the moment of firing, so a tick that arrives after a handler disabled
// the timer does nothing. An interval of 0 means the timer never fires.
void Timer::Fire() {
    if (enabled_ && interval_ > 0 && onTimer) onTimer();
}

void Timer::AttachPeer(std::unique_ptr<TimerPeer> peer) { peer_ = std::move(peer); }

// ---------------------------------------------------------------------------
// Form

Form::Form(Runtime& runtime, std::string name) : runtime_(runtime), name_(std::move(name)) {}

// Members are destroyed in reverse order of declaration, which would take the form's peer before
// those of its controls. Dropping the peers by hand keeps the order that DropPeers sets.
Form::~Form() { DropPeers(); }

void Form::DropPeers() {
    // Peers go before the objects they mirror, the form's own last (its
    // window is the controls' parent).
    for (auto& t : timers_) t->AttachPeer(nullptr);
    for (auto& c : controls_) c->AttachPeer(nullptr);
    peer_.reset();
}

// The control is held by pointer, so the returned reference stays valid when the vector grows.
// Appending also makes controls_ a record of creation order, which the tab sort falls back on for
// equal indexes.
template <class T>
T& Form::Add(std::string name, Rect place, int index) {
    auto control = std::make_unique<T>(*this, std::move(name), index, place);
    T& ref = *control;
    controls_.push_back(std::move(control));
    return ref;
}

CommandButton& Form::AddCommandButton(std::string name, Rect place, int index) {
    return Add<CommandButton>(std::move(name), place, index);
}
CheckBox& Form::AddCheckBox(std::string name, Rect place, int index) {
    return Add<CheckBox>(std::move(name), place, index);
}
Label& Form::AddLabel(std::string name, Rect place, int index) { return Add<Label>(std::move(name), place, index); }
TextBox& Form::AddTextBox(std::string name, Rect place, int index) {
    return Add<TextBox>(std::move(name), place, index);
}
ListBox& Form::AddListBox(std::string name, Rect place, int index) {
    return Add<ListBox>(std::move(name), place, index);
}
PictureBox& Form::AddPictureBox(std::string name, Rect place, int index) {
    return Add<PictureBox>(std::move(name), place, index);
}

Timer& Form::AddTimer(std::string name, uint32_t intervalMs, bool enabled) {
    // Starts without a peer; LoadForm attaches one.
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
    // Stored before Load runs, so that Unload can hand the form back to its slot.
    slot_ = slot;
    Backend& backend = runtime_.GetBackend();

    // The designed size is the client area; at run time Width and Height
    // are the outer size, frame and caption included.
    FrameSize frame = backend.Frame(*this);
    float tx = runtime_.TwipsPerPixelX();
    float ty = runtime_.TwipsPerPixelY();
    int32_t clientW = TwipsToPixels(design.width, tx);
    int32_t clientH = TwipsToPixels(design.height, ty);
    // For a design width of 4500 twips at 15 per pixel and a frame of 8 pixels on each side, the
    // client is 300 pixels, the outer width 316, and the stored width 4740 twips.
    bounds_.width = PixelsToTwips(clientW + frame.left + frame.right, tx);
    bounds_.height = PixelsToTwips(clientH + frame.top + frame.bottom, ty);
    bounds_.left = design.left;
    bounds_.top = design.top;
    if (startUpPosition == StartUpPosition::CenterOwner) {
        // Shown without an owner, so centred on the screen.
        int32_t outerW = clientW + frame.left + frame.right;
        int32_t outerH = clientH + frame.top + frame.bottom;
        PixelRect primary = backend.Screen().Primary();
        // Adding the monitor's own left edge keeps the sum right wherever that monitor lies. A
        // window 316 pixels wide on a 1920-pixel primary starts at pixel 802, or 12030 twips at 15
        // per pixel.
        bounds_.left = PixelsToTwips(primary.left + (primary.right - primary.left - outerW) / 2, tx);
        bounds_.top = PixelsToTwips(primary.top + (primary.bottom - primary.top - outerH) / 2, ty);
    }

    // Must be set before Load is raised: Realize refuses an unloaded form, so a Load handler
    // asking for hWnd would get 0. The timers get their peers first as well, so changes Load makes
    // to them are passed on.
    loaded_ = true;
    for (auto& t : timers_) t->AttachPeer(backend.CreateTimer(*t));
    if (onLoad) onLoad();
}

// Can be called repeatedly, since it makes only what does not exist yet. On an unloaded form it
// does nothing, and callers must then expect a null peer.
void Form::Realize(bool withControls) {
    if (!loaded_) return;
    if (!peer_) peer_ = runtime_.GetBackend().CreateForm(*this);
    if (!withControls) return;
    std::vector<Control*> order;
    for (auto& c : controls_) {
        // A control whose handle was asked for earlier already has its peer and is left alone; the
        // rest are created in tab order.
        if (!c->Peer()) order.push_back(c.get());
    }
    SortByTabIndex(order);
    for (Control* c : order) c->AttachPeer(peer_->CreateControl(*c));
}

void Form::RealizeControl(Control& control) {
    // The form's peer creates the control's, so it has to exist first. The other controls stay
    // without windows.
    Realize(false);
    if (peer_ && !control.Peer()) control.AttachPeer(peer_->CreateControl(control));
}

// Removes the native side and resets the flags, but keeps the controls and their data, so a
// handler still running can go on using them. With loaded_ false, a later hWnd call cannot bring
// the window back.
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
    // At 15 twips per pixel every stored bound is a multiple of 15, so a left of 100 does not read
    // back as 100. The rounding happens with or without a peer.
    bounds_ = Rect{PixelsToTwips(TwipsToPixels(left, tx), tx), PixelsToTwips(TwipsToPixels(top, ty), ty),
                   PixelsToTwips(TwipsToPixels(width, tx), tx), PixelsToTwips(TwipsToPixels(height, ty), ty)};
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
    // Runs before visible_ changes, so the form and its controls have their peers before the Sync
    // below shows the window.
    if (visible) Realize(true);
    visible_ = visible;
    // Cleared here at once, without waiting for the platform to report the loss of activation.
    if (!visible) active_ = false;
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

// Without a native window nothing can stand above it, so the answer is false and no window is made
// just to ask.
bool Form::Covered() const { return peer_ && peer_->Covered(); }

void Form::YieldActivation() {
    if (peer_) peer_->YieldActivation();
}

sys::Handle Form::IconHandle() {
    Realize(false);
    return peer_ ? peer_->IconHandle() : 0;
}

void Form::PopupMenu(Menu& menu) {
    Realize(false);
    int chosen = runtime_.GetBackend().PopupMenu(*this, menu);
    // A result outside the list, such as a negative one, means nothing was chosen. The index
    // counts separators too, as it addresses menu.items directly.
    if (chosen < 0 || chosen >= static_cast<int>(menu.items.size())) return;
    MenuItem& item = menu.items[static_cast<size_t>(chosen)];
    if (!item.IsSeparator() && item.onClick) item.onClick();
}

bool Form::Unload(UnloadMode mode) {
    int cancel = 0;
    if (onQueryUnload) onQueryUnload(cancel, mode);
    // Any nonzero value cancels, and the form is then left untouched.
    if (cancel != 0) return false;
    // Comes before Release, which moves the form out of its slot. Nothing in the form is used
    // after that call. A form without a slot is only destroyed on the native side and stays with
    // its owner.
    Destroy();
    if (slot_) slot_->Release();  // frees this object once no handler runs
    return true;
}

bool Form::AccessKey(char key) {
    char wanted = static_cast<char>(std::tolower(static_cast<unsigned char>(key)));
    // AccessKeyOf returns 0 for a caption without a key, so a zero key would otherwise match the
    // first such control.
    if (wanted == 0) return false;
    // Hidden and disabled controls are absent from this list, so their keys do nothing. If two
    // controls share a key, the first in tab order gets it.
    for (Control* c : TabOrder()) {
        if (auto* button = dynamic_cast<CommandButton*>(c)) {
            if (AccessKeyOf(button->Caption()) == wanted) {
                button->Click();
                return true;
            }
        } else if (auto* box = dynamic_cast<CheckBox*>(c)) {
            if (AccessKeyOf(box->Caption()) == wanted) {
                box->UserToggle();
                return true;
            }
        }
    }
    return false;
}

// Built anew on each call from the current state. The pointers do not own the controls and are
// valid only while the form lives.
std::vector<Control*> Form::TabOrder() const {
    std::vector<Control*> order;
    for (auto& c : controls_) {
        if (c->Visible() && c->Enabled() && c->Focusable()) order.push_back(c.get());
    }
    SortByTabIndex(order);
    return order;
}

// ---------------------------------------------------------------------------
// The screen

Monitor ScreenMetrics::Corner() const {
    if (monitors.empty()) return Monitor{PixelRect{0, 0, 1024, 768}, 0};
    const Monitor* corner = &monitors.front();
    for (const Monitor& m : monitors) {
        const PixelRect& b = m.bounds;
        const PixelRect& c = corner->bounds;
        // With one monitor ending at 1920 and another at 3200, the second wins whatever their
        // heights; the bottom edge only settles equal right edges. If both edges are equal, the
        // one listed first stays.
        if (b.right > c.right || (b.right == c.right && b.bottom > c.bottom)) corner = &m;
    }
    return *corner;
}

PixelRect ScreenMetrics::Primary() const {
    if (monitors.empty()) return PixelRect{0, 0, 1024, 768};
    for (const Monitor& m : monitors) {
        // Recognised by its position alone, as the primary monitor's corner is the origin of the
        // coordinates.
        if (m.bounds.left == 0 && m.bounds.top == 0) return m.bounds;
    }
    return monitors.front().bounds;
}

// ---------------------------------------------------------------------------
// Runtime

Runtime::Runtime(Backend& backend) : backend_(backend) { backend_.Attach(this); }
// Undoes the constructor's Attach, so the backend is not left with a pointer to a runtime that is
// gone.
Runtime::~Runtime() { backend_.Attach(nullptr); }

// Inside an event the first call fills screen_ and later ones reuse it; outside, nothing would
// clear a stored reading, so none is kept. The result is a copy, which a nested event cannot
// change under the caller.
ScreenMetrics Runtime::Screen() const {
    if (depth_ == 0) return backend_.Screen();
    if (!screen_) screen_ = backend_.Screen();
    return *screen_;
}

Twips Runtime::ScreenWidth() const {
    // One reading supplies both the edge and the factor, so they match even outside an event,
    // where two calls could differ.
    ScreenMetrics m = Screen();
    // The right edge, not the monitor's own width: a 1280-pixel monitor that ends at 3200 gives
    // 48000 twips at 15 per pixel.
    return PixelsToTwips(m.Corner().bounds.right, m.twipsPerPixelX);
}

Twips Runtime::ScreenHeight() const {
    ScreenMetrics m = Screen();
    return PixelsToTwips(m.Corner().bounds.bottom, m.twipsPerPixelY);
}

PixelRect Runtime::ScreenBounds() const { return Screen().Corner().bounds; }

Twips Runtime::WorkAreaRight() const {
    // The work area outlives the event, unlike screen_, so it is stored with the monitor it
    // belongs to. A change in that monitor's bounds or id makes the stored one count as stale.
    ScreenMetrics m = Screen();
    Monitor corner = m.Corner();
    // Asked again only for another monitor, or once the platform told of a
    // change: under Wine each question is a round trip to its server.
    if (!workArea_ || workArea_->monitor != corner) workArea_ = KnownWorkArea{corner, backend_.WorkArea(corner)};
    const PixelRect& b = corner.bounds;
    // On a monitor from 0 to 1920, a work area ending at 1858 gives 27870 twips at 15 per pixel;
    // one ending at 0 or at 2000 is ignored, and the result is 28800.
    int32_t right = workArea_->work.right;
    // A work area that does not end inside the monitor tells nothing.
    if (right <= b.left || right > b.right) right = b.right;
    return PixelsToTwips(right, m.twipsPerPixelX);
}

float Runtime::TwipsPerPixelX() const { return Screen().twipsPerPixelX; }
float Runtime::TwipsPerPixelY() const { return Screen().twipsPerPixelY; }

int Runtime::MsgBox(const std::string& prompt, int buttons, const std::optional<std::string>& boxTitle) {
    // Only an absent title falls back to the application's; an empty one that was passed is used
    // as given.
    return backend_.ShowMessageBox(prompt, buttons, boxTitle ? *boxTitle : title);
}

Runtime::Broadcast Runtime::TaskbarCreatedBroadcast() const { return backend_.TaskbarCreatedBroadcast(); }

void Runtime::SetTaskVisible(bool visible) {
    taskVisible_ = visible;
    backend_.SetTaskVisible(visible);
}

void Runtime::End() {
    // Set before the backend is called, so events raised while the program is ending are already
    // refused by Dispatch. The throw is reached only where EndProgram returns, and it unwinds the
    // running handlers.
    ended_ = true;
    backend_.EndProgram();
    throw ProgramEnded{};
}

void Runtime::Dispatch(const std::function<void()>& handler) {
    if (ended_) return;
    // Counts the handlers now running, nested ones included. It decides whether screen readings
    // are kept and when buried forms may be freed, so each way out must lower it exactly once.
    ++depth_;
    // Each event reads the screen afresh; a handler resumed after events
    // nested inside it (a message box) reads it again too.
    screen_.reset();
    struct Fresh {
        // Held by reference, so the destructor clears the runtime's own reading on every exit,
        // exceptions included.
        std::optional<ScreenMetrics>& screen;
        ~Fresh() { screen.reset(); }
    } fresh{screen_};
    try {
        handler();
    } catch (const ProgramEnded&) {
        --depth_;
        if (depth_ > 0) throw;  // unwind the outer handlers too
        return;
    } catch (...) {
        // Lowered before HandlerFailed, which may leave by throwing. That call has to stay inside
        // the catch block, where the current exception can still be rethrown.
        --depth_;
        backend_.HandlerFailed();  // rethrows, or stops it here
        if (depth_ == 0) graveyard_.clear();
        return;
    }
    --depth_;
    // A form unloaded inside a nested event survives while the depth goes from 2 to 1, because the
    // outer handler may belong to it. It is freed when the depth reaches 0.
    if (depth_ == 0) graveyard_.clear();
}

// Takes ownership without freeing anything. A form buried outside any event waits until the next
// outermost handler finishes, or until the runtime is destroyed.
void Runtime::Bury(std::unique_ptr<Form> form) { graveyard_.push_back(std::move(form)); }

}  // namespace tk
