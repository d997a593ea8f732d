// The about window "Sobre el autor...": a fixed credit text, and the two
// hidden controls the executable locator works with.
#pragma once

#include <array>

#include "platform/toolkit.h"

class Form3 : public tk::Form {
public:
    explicit Form3(tk::Runtime& runtime);

    tk::CommandButton& Command1;  // "&Aceptar"
    tk::TextBox& Text2;           // credit text
    tk::TextBox& Text1;           // hidden scratch text of the locator
    tk::ListBox& lstApp4;         // lstApp(4): hidden list of process names
};

namespace dialogs {

extern const char* const kCreditText;

}  // namespace dialogs
