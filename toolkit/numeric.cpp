/*
 * Converts between twips and pixels and shapes strings, with no state of its own. Pixel conversion
 * divides, then passes through ToInt32 and so RoundHalfEven: 4807.5 twips at 15 per pixel is
 * 320.5, giving 320.
 */
#include "toolkit/numeric.h"

#include <cmath>
#include <limits>

namespace tk {

double RoundHalfEven(double value) {
    if (!std::isfinite(value)) return value;
    double floor = std::floor(value);
    double diff = value - floor;
    if (diff > 0.5) return floor + 1.0;
    if (diff < 0.5) return floor;
    // Only an exact half gets here. For -2.5 the floor -3 is odd, so the result is -2.
    return std::fmod(floor, 2.0) == 0.0 ? floor : floor + 1.0;
}

int32_t ToInt32(double value) {
    double r = RoundHalfEven(value);
    if (std::isnan(r)) return 0;
    // Compared as doubles before the cast, because casting an out-of-range double to an integer is
    // undefined.
    if (r >= static_cast<double>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    if (r <= static_cast<double>(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(r);
}

int32_t TwipsToPixels(double twips, double twipsPerPixel) {
    if (twipsPerPixel <= 0) return 0;
    return ToInt32(twips / twipsPerPixel);
}

Twips PixelsToTwips(int32_t pixels, double twipsPerPixel) {
    return static_cast<Twips>(static_cast<double>(pixels) * twipsPerPixel);
}

float TwipsPerPixelForDpi(int dpi) {
    if (dpi <= 0) dpi = 96;
    return 1440.0f / static_cast<float>(dpi);
}

std::string FixedString(const std::string& text, size_t length) {
    std::string out = text.substr(0, length);
    out.resize(length, ' ');
    return out;
}

std::string UpToNul(const std::string& text) {
    size_t nul = text.find('\0');
    return nul == std::string::npos ? text : text.substr(0, nul);
}

std::string Lowercase(std::string text) {
    for (char& c : text) {
        // Bytes outside A to Z pass unchanged, whatever the locale.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

}  // namespace tk
