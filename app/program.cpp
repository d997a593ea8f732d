#include "app/program.h"

#include "app/startup.h"
#include "dialogs/form2.h"
#include "dialogs/form3.h"
#include "dialogs/options.h"
#include "panel/form1.h"

Program::Program(tk::Runtime& rt, sys::System& sys)
    : runtime(rt),
      system(sys),
      trayIcon(sys, [this] { return form1->Pichook.hWnd(); }, [this] { return form2->IconHandle(tk::IconSize::Small); }),
      form1([this] {
          auto form = std::make_unique<Form1>(runtime, system, system, trayIcon);
          form->onOptions = [this] { options::Show(form2.Get()); };
          form->onAbout = [this] { form3->SetVisible(true); };
          form->onLoad = [this] {
              startup::Run(system, form1.Get(), form2, trayIcon,
                           [this] { return Locate(locator::Mode::CountAndRefuse); });
          };
          return form;
      }),
      form2([this] {
          auto form = std::make_unique<Form2>(runtime, system, system, trayIcon);
          form->locate = [this](settings::Purpose purpose) {
              return settings::Location(Locate(locator::Mode::Plain, purpose));
          };
          form->onAbout = [this] { form3->SetVisible(true); };
          return form;
      }),
      form3([this] { return std::make_unique<Form3>(runtime); }) {}

Program::~Program() = default;

void Program::Start() {
    // Before anything is loaded: no library by name from the current folder.
    system.RestrictLibrarySearch();
    runtime.onTaskbarCreated = [this] {
        if (Form1* panel = form1.IfLoaded()) trayIcon.OnTaskbarCreated(panel->trayIconData);
    };
    // The start-up window has its native window from the start, placed
    // and hidden, as any program's main window does.
    form1.Get().Realize(false);
    // Only once the icon is there (or the panel waits without one): what
    // tells of the session costs the start a library.
    runtime.ListenForPresence();
}

locator::Result Program::Locate(locator::Mode mode, settings::Purpose purpose) {
    auto list = [this]() -> tk::ListBox& { return form3->lstApp4; };
    return locator::LocateExecutable(system, runtime, list, singleCopyMutex, mode, purpose);
}
