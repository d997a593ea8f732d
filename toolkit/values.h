// The toolkit's value types: colours, fonts, places in twips, the parts of
// an object's state a peer mirrors, the screen as a backend reads it, and
// the message box's buttons and answers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "toolkit/numeric.h"
#include "system/records.h"

namespace tk {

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

// A place in twips, in the owner's client coordinates: the top-left
// corner and the size (where sys::PixelEdges holds four edges).
struct Place {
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

// A window's icon: the large one (Alt+Tab, the about window) or the small
// one drawn for the caption and the notification area.
enum class IconSize { Large, Small };

// Message box buttons and answers.
constexpr int kMbOkOnly = 0;
constexpr int kIdOk = 1;

// A monitor as the platform lists it.
struct Monitor {
    sys::PixelEdges bounds;
    uint64_t id = 0;  // the platform's handle, for asking its work area
    constexpr bool operator==(const Monitor& o) const { return bounds == o.bounds && id == o.id; }
    constexpr bool operator!=(const Monitor& o) const { return !(*this == o); }
};

// A registered message the platform broadcasts, and the window it reaches.
struct Broadcast {
    sys::Handle window = 0;
    uint32_t message = 0;
};

// The monitors and the twips-per-pixel factors. The factors are the
// system's, the same on every monitor.
struct ScreenMetrics {
    std::vector<Monitor> monitors{Monitor{sys::PixelEdges{0, 0, 1024, 768}, 0}};
    float twipsPerPixelX = 15;
    float twipsPerPixelY = 15;

    // The primary monitor (its top-left corner is the desk's 0, 0), where
    // a window without an owner is centred; the first listed when none is.
    sys::PixelEdges Primary() const;
};

}  // namespace tk
