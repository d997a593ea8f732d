#include "app/startup.h"

#include "dialogs/form2.h"
#include "dialogs/options.h"
#include "panel/form1.h"
#include "panel/slide.h"
#include "settings/settings.h"

namespace startup {

void Run(settings::Platform platform, Form1& form1, tk::FormSlot<Form2>& form2, tray::Icon& trayIcon,
         const std::function<locator::Result()>& locate) {
    // 1. Find ourselves; a second running copy ends here.
    locator::Result located = locate();

    // 2. Preferences into the options window's boxes; the first box set
    // loads that window.
    settings::Loaded loaded = settings::LoadAtStartup(
        platform, form1.setting, located,
        [&form2](int i, int value) { form2->Check1[i]->SetValue(value); });
    options::KeepAsRead(form2.Get(), loaded.read);

    // 3. The options window's elliptic shape comes with its window, when
    // it first shows.

    // 4. The panel waits beyond the right edge of the screen.
    slide::Place(form1);

    // 5. No icon wanted: the panel stays hidden until the corner shows it.
    if (loaded.iconFlag == 0) return;

    // 6. The notification icon; the panel and the application hide. At the
    // very first start the icon tells where the program went: a new icon
    // waits in the hidden overflow, and the panel beyond the edge. Only
    // once the defaults are stored: where they cannot be, every start is a
    // first start, and the balloon would come at each.
    trayIcon.Add(form1.trayIconData, form1);
    if (loaded.firstRun && loaded.defaultsStored) trayIcon.ShowWelcome();
}

}  // namespace startup
