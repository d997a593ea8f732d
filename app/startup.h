// The start-up sequence: the panel's Load runs it once, in six stages.
#pragma once

#include <functional>

#include "app/locator.h"
#include "toolkit/toolkit.h"
#include "tray/tray.h"

class Form1;
class Form2;

namespace startup {

// The panel (form1), the options window (form2, loaded at the first box
// the preferences set), the icon, and `locate`, which finds this
// executable and refuses a second copy (the locator in its CountAndRefuse
// mode).
void Run(settings::Platform platform, Form1& form1, tk::FormSlot<Form2>& form2, tray::Icon& trayIcon,
         const std::function<locator::Result()>& locate);

}  // namespace startup
