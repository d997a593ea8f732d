// What the options window's "&Aceptar" and "&Cancelar" do.
#pragma once

#include "toolkit/toolkit.h"

class Form2;

namespace options {

extern const char* const kNotFoundMessage;   // "No puedo encontrar el Ejecutable!!!"
extern const char* const kAutostartMessage;  // "No puedo cambiar el inicio con Windows!!!"
extern const char* const kSaveMessage;       // "No puedo guardar la configuracion!!!"
extern const char* const kReadMessage;       // "No puedo leer la configuracion!!!"

// After the start-up load: what the boxes now hold is what was read, or,
// when `read` is false, values that were never read.
void KeepAsRead(Form2& form, bool read);
// Shows the options window; preferences that could not be read at the
// start are read first, and when they still cannot be, the user is told.
void Show(Form2& form);

// Applies the two boxes to the icon, the Run key and the settings file.
void Accept(Form2& form);
// Puts the stored preferences back into the boxes.
void Cancel(Form2& form);
// The close box acts as "&Cancelar": the window and its boxes stay.
void OnQueryUnload(Form2& form, int& cancel, tk::UnloadMode mode);

}  // namespace options
