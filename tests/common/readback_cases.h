// A window's Left, Top, Width and Height after Move, as it reads them
// back: on whole pixels, the same natively and on real windows.
#pragma once

#include <vector>

#include "toolkit/toolkit.h"

struct ReadbackCase {
    int dpi;
    tk::Place asked;  // given to Move
    tk::Place read;   // Left, Top, Width, Height afterwards
};

const std::vector<ReadbackCase>& ReadbackCases();

// Loads a borderless 780 x 1665 twip form on `runtime`, moves it as the
// case asks and returns what it reads back. `window`, when given, gets the
// form's handle before the form goes.
tk::Place RunReadbackCase(tk::Runtime& runtime, const ReadbackCase& c, void (*window)(sys::Handle, void*) = nullptr,
                         void* context = nullptr);
