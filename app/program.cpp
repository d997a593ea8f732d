#include "app/program.h"

#include "dialogs/form2.h"
#include "dialogs/form3.h"
#include "panel/form1.h"
#include "tray/tray.h"

Program::Program(tk::Runtime& rt, sys::System& sys)
    : runtime(rt),
      system(sys),
      form1([this] { return std::make_unique<Form1>(*this); }),
      form2([this] { return std::make_unique<Form2>(*this); }),
      form3([this] { return std::make_unique<Form3>(*this); }) {}

Program::~Program() = default;

void Program::Start() {
    // Before anything is loaded: no library by name from the current folder.
    system.RestrictLibrarySearch();
    runtime.onTaskbarCreated = [this] { tray::OnTaskbarCreated(*this); };
    // The start-up window has its native window from the start, placed
    // and hidden, as any program's main window does.
    form1.Get().Realize(false);
}
