/*
 * Builds the credit window and wires the button and the control menu's close so that both only
 * hide it, leaving the form and its controls' contents in place.
 */
#include "dialogs/form3.h"

#include "resources/resource_ids.h"
#include "talvora_version.h"

namespace dialogs {

// TALVORA_VERSION must expand to a string literal, because the compiler joins it to the literals
// around it.
const char* const kCreditText =
    "Talvora " TALVORA_VERSION ", hecho por el equipo de Talvora con C++ y Win32\r\n"
    "(c) 2025-2026 Talvora. Licencia MIT.\r\n"
    "Si tienes alguna sugerencia o duda, enviame un mail!\r\n"
    "E-mail: talvora@example.com\r\n"
    "cualquier cosa mira el Ayuda.txt que viene junto con este archivo\r\n"
    "bytes\r\n";

}  // namespace dialogs

Form3::Form3(tk::Runtime& runtime)
    : tk::Form(runtime, "Form3"),
      Command1(AddCommandButton("Command1", {2160, 1560, 1575, 435})),
      Text2(AddTextBox("Text2", {120, 120, 5655, 1335})),
      Text1(AddTextBox("Text1", {4320, 4560, 2295, 285})),
      lstApp4(AddListBox("lstApp", {4800, 3000, 1815, 1425}, 4)) {
    caption = "Sobre el autor...";
    border = tk::BorderStyle::Sizable;
    startUpPosition = tk::StartUpPosition::CenterOwner;
    iconId = IDI_ABOUT;
    design = {60, 345, 5895, 2100};

    // Tab indexes 0 and 1 go to the two hidden controls, so of the visible ones the credit text
    // (2) comes before the button (3).
    Command1.SetCaption("&Aceptar").SetGraphical(true).SetBackColor(tk::Color::System(tk::kColorCaptionText)).SetTabIndex(3);
    Text2.SetMultiLine(true).SetLocked(true).SetText(dialogs::kCreditText).SetTabIndex(2);
    Text1.SetText("Text1").SetVisible(false).SetTabIndex(1);
    lstApp4.SetVisible(false).SetTabIndex(0);

    Command1.onClick = [this] { SetVisible(false); };
    onQueryUnload = [this](int& cancel, tk::UnloadMode mode) {
        // Closing hides, as "&Aceptar" does: unloading would lose the
        // process list the locator keeps here.
        if (mode == tk::UnloadMode::FromControlMenu) {
            // A nonzero cancel refuses the unload; for other modes it stays as it came, so this
            // handler does not hold back an unload from code.
            cancel = 1;
            SetVisible(false);
        }
    };
}
