// Fonts, colours, brushes and icons for the windows, kept for the whole run, and
// the measure of a caption; places in twips as pixels.
#include <cmath>
#include <string>

#include "toolkit/win32/backend.h"
#include "toolkit/win32/peers.h"
#include "win32/check.h"

namespace tk {

// The key joins each field that CreateFontA is given, so equal fonts share one handle. The map
// owns it: callers select it but must not delete it.
HFONT Win32State::FontFor(const std::optional<Font>& font) {
    Font f = font.value_or(Font{});
    std::string key = f.face + '|' + std::to_string(f.size) + '|' + std::to_string(f.weight) + '|' +
                      std::to_string(f.italic) + std::to_string(f.underline) + std::to_string(f.strikethrough) + '|' +
                      std::to_string(f.charset);
    auto stock = [] { return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)); };
    auto it = fonts.find(key);
    // An empty entry marks a font that could not be made; the stock font answers again without
    // another try.
    if (it != fonts.end()) return it->second ? it->second.Get() : stock();
    // Points to pixels at the screen's DPI: 8.25 pt is 11 px at 96 DPI.
    int hundredths = static_cast<int>(std::lround(f.size * 100.0));
    // Hundredths of a point keep the fraction through integer maths: 825 * 96 / 7200 = 11. The
    // minus sign asks for character height, not cell height.
    int height = -MulDiv(hundredths, dpiY, 7200);
    win::ScopedGdiObj<HFONT> made(CreateFontA(height, 0, 0, 0, f.weight, f.italic, f.underline, f.strikethrough,
                                              static_cast<DWORD>(f.charset), OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                                              DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, f.face.c_str()));
    // Read before the move below, which leaves `made` empty.
    HFONT h = made ? made.Get() : stock();
    fonts.emplace(key, std::move(made));
    return h;
}

PixelPlace Win32State::InPixels(const Place& place) const {
    // Horizontal and vertical scales stay separate. At 15 twips per pixel, a width of 3000 becomes
    // 200.
    return PixelPlace{TwipsToPixels(place.left, tppX), TwipsToPixels(place.top, tppY),
                      TwipsToPixels(place.width, tppX), TwipsToPixels(place.height, tppY)};
}

COLORREF Win32State::Resolve(Color c) const {
    // The mask clears the top byte, which a COLORREF keeps zero.
    return c.IsSystem() ? GetSysColor(c.SystemIndex()) : static_cast<COLORREF>(c.value & 0x00FFFFFFu);
}

HBRUSH Win32State::BrushFor(Color c) {
    if (c.IsSystem()) return GetSysColorBrush(c.SystemIndex());  // owned by the system, follows its changes
    // Only fixed colours get this far, so a kept brush cannot go stale when the system colours
    // change.
    auto it = brushes.find(c.value);
    if (it != brushes.end()) return it->second.Get();
    HBRUSH b = CreateSolidBrush(Resolve(c));
    brushes.emplace(c.value, win::ScopedGdiObj<HBRUSH>(b));
    return b;
}

HICON Win32State::IconFor(int iconId, IconSize size) {
    auto it = icons.find({iconId, size});
    if (it != icons.end()) return it->second.Get();
    bool small = size == IconSize::Small;
    // Without LR_SHARED the icon is ours to destroy; the map holds it, and windows given it only
    // borrow it.
    auto icon = static_cast<HICON>(LoadImageA(instance, MAKEINTRESOURCEA(iconId), IMAGE_ICON,
                                              GetSystemMetrics(small ? SM_CXSMICON : SM_CXICON),
                                              GetSystemMetrics(small ? SM_CYSMICON : SM_CYICON), LR_DEFAULTCOLOR));
    TALVORA_CHECK(icon != nullptr, "LoadImageA failed for an icon");
    icons.emplace(std::make_pair(iconId, size), win::ScopedIcon(icon));
    return icon;
}

sys::Handle Win32Backend::Icon(int iconId, IconSize size) { return win::Of(state_->IconFor(iconId, size)); }

PixelSize Win32Backend::MeasureText(const std::optional<Font>& font, const std::string& text) {
    win::ScopedGetDC dc(nullptr);
    // Measuring uses whatever font the DC holds. Declared after `dc`, this is undone before the DC
    // is released.
    win::ScopedSelectObject selected(dc, state_->FontFor(font));
    PixelSize size;
    if (text.empty()) {
        // An empty caption still occupies one line.
        TEXTMETRICA tm{};
        GetTextMetricsA(dc, &tm);
        size.height = tm.tmHeight;
    } else {
        RECT r{0, 0, 0, 0};
        // DT_CALCRECT draws nothing and only sizes `r`. Line breaks add height, and an & marking
        // an access key adds no width.
        DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_CALCRECT | DT_LEFT);
        size.width = r.right - r.left;
        size.height = r.bottom - r.top;
    }
    return size;
}

}  // namespace tk
