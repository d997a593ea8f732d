// The about window "Sobre el autor...": a fixed credit text, the hidden
// list of process names the executable locator keeps, and a hidden text.
#pragma once

#include <array>

#include "toolkit/toolkit.h"

class Form3 : public tk::Form {
public:
    explicit Form3(tk::Runtime& runtime);

    tk::CommandButton& Command1;  // "&Aceptar"
    tk::TextBox& Text2;           // credit text
    tk::TextBox& Text1;           // hidden; the locator matches and cuts without it
    tk::ListBox& lstApp4;         // lstApp(4): hidden list of process names
};

namespace dialogs {

extern const char* const kCreditText;

}  // namespace dialogs
