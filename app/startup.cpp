#include "app/startup.h"

#include "app/locator.h"
#include "dialogs/form2.h"
#include "panel/form1.h"
#include "panel/slide.h"
#include "settings/settings.h"
#include "tray/tray.h"

void RunStartup(Program& program) {
    Form1& form1 = program.form1.Get();

    // 1. Find ourselves; a second running copy ends here.
    locator::Result located = locator::LocateExecutable(program, locator::Mode::CountAndRefuse);

    // 2. Preferences into the options window's boxes; loads that window.
    int16_t iconFlag = settings::LoadAtStartup(program, form1.setting, located.SettingsPath);

    // 3. The options window's elliptic shape.
    ShapeOptionsWindow(program);

    // 4. The panel waits beyond the right edge of the screen.
    slide::Place(form1);

    // 5. No icon wanted: the panel stays hidden until the corner shows it.
    if (iconFlag == 0) return;

    // 6. The notification icon; the panel and the application hide.
    tray::AddIcon(program, form1.trayIconData, form1);
}
