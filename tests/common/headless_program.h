// The whole program on the headless backend and the fake platform.
#pragma once

#include "app/program.h"
#include "dialogs/form2.h"
#include "dialogs/form3.h"
#include "panel/form1.h"
#include "system/fake/system.h"
#include "toolkit/headless/backend.h"

struct HeadlessProgram {
    tk::HeadlessBackend backend;
    tk::Runtime runtime{backend};
    sys::FakeSystem system;
    Program program{runtime, system};
};
