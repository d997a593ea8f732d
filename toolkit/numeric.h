// The number rules the program's arithmetic follows, kept in one place:
// rounding to nearest with ties to even, 32-bit integer stores,
// single-precision twips, and fixed-length strings; and the ASCII
// lowercasing by which the program compares names.
#pragma once

#include <cstdint>
#include <string>

namespace tk {

// Twips: 1440 to the inch. Every window and screen measure uses them,
// in single precision.
using Twips = float;

// Nearest integer, an exact half going to the even neighbour
// (320.5 -> 320, 321.5 -> 322).
double RoundHalfEven(double value);

// Rounds half to even and stores in 32 bits; values outside the range
// saturate instead of wrapping, so a bad measure never flips sign.
int32_t ToInt32(double value);

// Twips to pixels at the given twips-per-pixel factor.
int32_t TwipsToPixels(double twips, double twipsPerPixel);

// Pixels to twips, single precision.
Twips PixelsToTwips(int32_t pixels, double twipsPerPixel);

// Twips per pixel for a DPI: 15 at 96, 12 at 120, 10 at 144.
float TwipsPerPixelForDpi(int dpi);

// A fixed-length string of `length` characters: shorter text is filled
// out on the right with spaces, longer text is cut.
std::string FixedString(const std::string& text, size_t length);

// A fixed-length string that was never assigned: NUL characters only.
inline std::string UnassignedFixedString(size_t length) { return std::string(length, '\0'); }

// Text up to its first NUL, as the platform and the controls show it.
std::string UpToNul(const std::string& text);

// ASCII lowercasing, as the program compares names case-insensitively.
std::string Lowercase(std::string text);

}  // namespace tk
