// The program put together: its three windows, each loaded on first
// reference, the notification icon, and the platform it runs on. Only
// here do the windows meet; the start-up sequence is handed the ones it
// uses.
#pragma once

#include "app/locator.h"
#include "system/system.h"
#include "toolkit/toolkit.h"
#include "tray/tray.h"

class Form1;
class Form2;
class Form3;

class Program {
public:
    Program(tk::Runtime& runtime, sys::System& system);
    ~Program();

    tk::Runtime& runtime;
    sys::System& system;

    // Its window is Pichook on the panel, its picture the options window's.
    tray::Icon trayIcon;

    tk::FormSlot<Form1> form1;
    tk::FormSlot<Form2> form2;
    tk::FormSlot<Form3> form3;

    // Held for the whole run, so copies started later see this one first.
    sys::Handle singleCopyMutex = 0;

    // Creates the start-up window; its Load is the start-up sequence.
    void Start();
    // Runs the locator on the about window's list.
    locator::Result Locate(locator::Mode mode, settings::Purpose purpose = settings::Purpose::Read);
};
