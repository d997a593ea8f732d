// The program: its three windows, each loaded on first reference, and the
// platform it runs on. Handlers reach each other's windows through it.
#pragma once

#include "platform/system.h"
#include "platform/toolkit.h"

class Form1;
class Form2;
class Form3;

class Program {
public:
    Program(tk::Runtime& runtime, sys::System& system);
    ~Program();

    tk::Runtime& runtime;
    sys::System& system;

    tk::FormSlot<Form1> form1;
    tk::FormSlot<Form2> form2;
    tk::FormSlot<Form3> form3;

    // Held for the whole run, so copies started later see this one first.
    sys::Handle singleCopyMutex = 0;

    // Creates the start-up window; its Load is the start-up sequence.
    void Start();
};
