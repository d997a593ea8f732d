// The about window "Sobre el autor...": a fixed credit text, and the two
// hidden controls the executable locator works with.
#pragma once

#include <array>

#include "app/program.h"
#include "platform/toolkit.h"

class Form3 : public tk::Form {
public:
    explicit Form3(Program& program);

    Program& program;

    tk::CommandButton& Command1;  // "&Aceptar"
    tk::TextBox& Text2;           // credit text
    tk::TextBox& Text1;           // hidden scratch text of the locator
    tk::ListBox& lstApp4;         // lstApp(4): hidden list of process names
};

extern const char* const kCreditText;
