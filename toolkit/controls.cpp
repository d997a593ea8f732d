// The controls' state and what a change of it tells their peers.
#include "toolkit/controls.h"

#include <algorithm>
#include <cctype>

#include "toolkit/backend.h"
#include "toolkit/form.h"
#include "toolkit/runtime.h"

namespace tk {

// ---------------------------------------------------------------------------
// Control

Control::Control(Form& owner, ControlKind kind, std::string name, int index, Place design)
    : bounds_(design), owner_(owner), kind_(kind), name_(std::move(name)), index_(index) {}

// Defined here because the header only forward-declares ControlPeer, and the unique_ptr needs the
// complete type from backend.h to delete it.
Control::~Control() = default;

// Setters store the new state first and then call this, because the peer reads it back from the
// object. Without a peer the change just stays in the fields.
void Control::Changed(Prop prop) {
    if (peer_) peer_->Sync(prop);
}

void Control::Move(Twips left, Twips top, Twips width, Twips height) {
    bounds_ = Place{left, top, width, height};
    Changed(Prop::Bounds);
}

Control& Control::SetVisible(bool visible) {
    // Only a real change reaches the peer; setting the same value again does nothing.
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

Control& Control::SetTabIndex(int index) {
    // The peer is not told. Form::TabOrder reads the index afresh on each call, while
    // Form::Realize uses it only to order the peers it has yet to create.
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

sys::Handle Control::hWnd() const {
    // Asking for the handle creates the window on demand, hence the const_cast. On a form that is
    // not loaded no peer is made, and the result is 0.
    if (!peer_) owner_.RealizeControl(const_cast<Control&>(*this));
    return peer_ ? peer_->Handle() : 0;
}

// Passing null destroys the current peer, which Form::DropPeers does before it drops the form's
// own.
void Control::AttachPeer(std::unique_ptr<ControlPeer> peer) { peer_ = std::move(peer); }

char AccessKeyOf(const std::string& caption) {
    // Testing i + 1 keeps an empty caption or a trailing "&" from reading past the end. "A && &B"
    // skips the pair and gives 'b'.
    for (size_t i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != '&') continue;
        if (caption[i + 1] == '&') {  // "&&" is a literal ampersand
            ++i;
            continue;
        }
        return static_cast<char>(std::tolower(static_cast<unsigned char>(caption[i + 1])));
    }
    return 0;
}

// ---------------------------------------------------------------------------
// CommandButton

CommandButton::CommandButton(Form& owner, std::string name, int index, Place design)
    : Control(owner, ControlKind::CommandButton, std::move(name), index, design) {}

CommandButton& CommandButton::SetCaption(std::string caption) {
    caption_ = std::move(caption);
    Changed(Prop::Caption);
    return *this;
}

CommandButton& CommandButton::SetGraphical(bool graphical) {
    graphical_ = graphical;
    Changed(Prop::Colors);
    return *this;
}

void CommandButton::SetValue(bool value) {
    // No value is stored, so false has no effect.
    if (value) Click();
}

void CommandButton::Click() {
    // Enabled and Visible are not checked here; for access keys, Form::TabOrder has already left
    // out hidden and disabled controls.
    if (onClick) onClick();
}

bool CommandButton::Press(char accessKey) {
    // The key must already be lowercase, as Form::AccessKey makes it: "&OK" answers to 'o' but not
    // to 'O'. A caption without a key yields 0 and matches no key.
    if (accessKey != 0 && AccessKeyOf(caption_) != accessKey) return false;
    Click();
    return true;
}

// ---------------------------------------------------------------------------
// CheckBox

CheckBox::CheckBox(Form& owner, std::string name, int index, Place design)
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

// Any value other than 1 becomes 1, so a stored 2 turns into 1 and then 0.
void CheckBox::UserToggle() { SetValue(value_ == 1 ? 0 : 1); }

bool CheckBox::Press(char accessKey) {
    if (accessKey != 0 && AccessKeyOf(caption_) != accessKey) return false;
    UserToggle();
    return true;
}

// ---------------------------------------------------------------------------
// Label

Label::Label(Form& owner, std::string name, int index, Place design)
    : Control(owner, ControlKind::Label, std::move(name), index, design) {}

Label& Label::SetCaption(std::string caption) {
    caption_ = std::move(caption);
    // Runs after the caption is stored, since it measures the new text; the peer therefore hears
    // of Bounds before Caption.
    if (autoSize_) FitToCaption();
    Changed(Prop::Caption);
    return *this;
}

Label& Label::SetAutoSize(bool autoSize) {
    autoSize_ = autoSize;
    // Turning it off keeps the last fitted size.
    if (autoSize_) FitToCaption();
    return *this;
}

// Only width and height change; the top left corner stays in place.
void Label::FitToCaption() {
    Runtime& rt = Owner().GetRuntime();
    PixelSize px = rt.GetBackend().MeasureText(GetFont(), ShownCaption());
    bounds_.width = PixelsToTwips(px.width, rt.TwipsPerPixelX());
    bounds_.height = PixelsToTwips(px.height, rt.TwipsPerPixelY());
    Changed(Prop::Bounds);
}

// ---------------------------------------------------------------------------
// TextBox

TextBox::TextBox(Form& owner, std::string name, int index, Place design)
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
    // Checked in UserEdited only, so SetText and SetSelText still change a locked box.
    locked_ = locked;
    return *this;
}

void TextBox::SetSelStart(int32_t start) {
    int32_t length = static_cast<int32_t>(text_.size());
    selStart_ = std::clamp(start, 0, length);
    selLength_ = 0;
    Changed(Prop::Selection);
}

void TextBox::SetSelLength(int32_t length) {
    // Start plus length never exceeds the text, which SelText and SetSelText rely on. With 5
    // characters and a start of 3, a length of 10 becomes 2.
    int32_t room = static_cast<int32_t>(text_.size()) - selStart_;
    selLength_ = std::clamp(length, 0, room);
    Changed(Prop::Selection);
}

std::string TextBox::SelText() const {
    return text_.substr(static_cast<size_t>(selStart_), static_cast<size_t>(selLength_));
}

void TextBox::SetSelText(const std::string& text) {
    std::string inserted = UpToNul(text);
    // With "abcdef", start 2 and length 3, inserting "XY" gives "abXYf" and moves the start to 4.
    text_.replace(static_cast<size_t>(selStart_), static_cast<size_t>(selLength_), inserted);
    selStart_ += static_cast<int32_t>(inserted.size());
    selLength_ = 0;
    Changed(Prop::Text);
}

void TextBox::UserEdited(const std::string& text) {
    if (locked_) return;
    text_ = UpToNul(text);
    int32_t length = static_cast<int32_t>(text_.size());
    // The start is cut first because the room for the length depends on it. Selection 3 and 2 in a
    // text shortened to 4 characters becomes 3 and 1. The peer is not synced, as the edit came
    // from the user.
    selStart_ = std::min(selStart_, length);
    selLength_ = std::min(selLength_, length - selStart_);
}

// ---------------------------------------------------------------------------
// ListBox

ListBox::ListBox(Form& owner, std::string name, int index, Place design)
    : Control(owner, ControlKind::ListBox, std::move(name), index, design) {}

bool ListBox::AddItem(const std::string& text) {
    // The limit keeps ListCount's cast to int16_t from overflowing.
    if (static_cast<int32_t>(items_.size()) >= kMaxItems) return false;
    items_.push_back(UpToNul(text));
    Changed(Prop::Items);
    return true;
}

void ListBox::RemoveFirst(int32_t count) {
    // A negative count becomes 0 before the cast, which would otherwise turn it into a huge number
    // and empty the list. A count of 5 on 3 items removes 3.
    size_t n = std::min(items_.size(), static_cast<size_t>(std::max(count, 0)));
    items_.erase(items_.begin(), items_.begin() + static_cast<std::ptrdiff_t>(n));
    if (n > 0) Changed(Prop::Items);
}

// ---------------------------------------------------------------------------
// PictureBox

PictureBox::PictureBox(Form& owner, std::string name, int index, Place design)
    : Control(owner, ControlKind::PictureBox, std::move(name), index, design) {}

void PictureBox::RaiseMouseMove(int16_t button, int16_t shift, int32_t xPixels, int32_t yPixels) {
    if (!onMouseMove) return;
    Runtime& rt = Owner().GetRuntime();
    // At 15 twips per pixel, 10 pixels become 150.
    float x = static_cast<float>(xPixels) * rt.TwipsPerPixelX();
    float y = static_cast<float>(yPixels) * rt.TwipsPerPixelY();
    onMouseMove(button, shift, x, y);
}

}  // namespace tk
