// The controls a form holds: command buttons, check boxes, labels, text
// boxes, list boxes and picture boxes.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "toolkit/values.h"

namespace tk {

class ControlPeer;
class Form;

class Control {
public:
    Control(Form& owner, ControlKind kind, std::string name, int index, Place design);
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
    const Place& Bounds() const { return bounds_; }
    void Move(Twips left, Twips top, Twips width, Twips height);

    bool Visible() const { return visible_; }
    Control& SetVisible(bool visible);
    bool Enabled() const { return enabled_; }
    Control& SetEnabled(bool enabled);
    int TabIndex() const { return tabIndex_; }
    Control& SetTabIndex(int index);
    // Whether the control can take the keyboard focus at all.
    virtual bool Focusable() const { return true; }
    // A user's press: a click (no key), or the access key `accessKey`
    // (lowercased). A button raises Click and a check box toggles, when
    // the key is none or its caption's; false when nothing was pressed.
    virtual bool Press(char /*accessKey*/ = 0) { return false; }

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
    Place bounds_;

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
    CommandButton(Form& owner, std::string name, int index, Place design);

    const std::string& Caption() const { return caption_; }
    CommandButton& SetCaption(std::string caption);
    // Graphical style: filled with the background colour.
    bool Graphical() const { return graphical_; }
    CommandButton& SetGraphical(bool graphical);

    // Setting Value to true raises Click before it returns.
    void SetValue(bool value);
    // Raises Click, as a user's click or access key does.
    void Click();
    bool Press(char accessKey = 0) override;

    std::function<void()> onClick;

private:
    std::string caption_;
    bool graphical_ = false;
};

class CheckBox : public Control {
public:
    CheckBox(Form& owner, std::string name, int index, Place design);

    const std::string& Caption() const { return caption_; }
    CheckBox& SetCaption(std::string caption);
    int Value() const { return value_; }  // 0 unchecked, 1 checked
    void SetValue(int value);
    // The user clicked the box (or pressed its access key).
    void UserToggle();
    bool Press(char accessKey = 0) override;

private:
    std::string caption_;
    int value_ = 0;
};

class Label : public Control {
public:
    Label(Form& owner, std::string name, int index, Place design);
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
    TextBox(Form& owner, std::string name, int index, Place design);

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

    ListBox(Form& owner, std::string name, int index, Place design);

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
    PictureBox(Form& owner, std::string name, int index, Place design);
    bool Focusable() const override { return false; }

    // The pointer moved over the box, or the platform sent it a mouse
    // message (a notification icon's callback does): the buttons and
    // shift keys held, and the place in pixels, which MouseMove gets in
    // twips.
    void RaiseMouseMove(int16_t button, int16_t shift, int32_t xPixels, int32_t yPixels);

    // button, shift, x, y (twips)
    std::function<void(int16_t, int16_t, float, float)> onMouseMove;
};

}  // namespace tk
