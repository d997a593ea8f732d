// What the options window's "&Aceptar" and "&Cancelar" do.
#pragma once

#include "platform/toolkit.h"

class Program;

namespace options {

extern const char* const kNotFoundMessage;   // "No puedo encontrar el Ejecutable!!!"
extern const char* const kAutostartMessage;  // "No puedo cambiar el inicio con Windows!!!"
extern const char* const kSaveMessage;       // "No puedo guardar la configuracion!!!"

// Applies the two boxes to the icon, the Run key and the settings file.
void Accept(Program& program);
// Puts the stored preferences back into the boxes.
void Cancel(Program& program);
// The close box acts as "&Cancelar": the window and its boxes stay.
void OnQueryUnload(Program& program, int& cancel, tk::UnloadMode mode);

}  // namespace options
