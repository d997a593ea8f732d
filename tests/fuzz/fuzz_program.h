// The program on the headless backend and the fake platform, for fuzzers.
#pragma once

#include <cstdio>
#include <cstdlib>

#include "app/program.h"
#include "dialogs/form3.h"
#include "panel/form1.h"
#include "platform/fake_system.h"
#include "platform/headless_backend.h"

struct FuzzProgram {
    tk::HeadlessBackend backend;
    tk::Runtime runtime{backend};
    sys::FakeSystem system;
    Program program{runtime, system};
    FuzzProgram() { backend.SetRuntime(&runtime); }
};

// Stops the run with a message libFuzzer keeps beside the crashing input.
#define FUZZ_CHECK(cond)                                                              \
    do {                                                                              \
        if (!(cond)) {                                                                \
            std::fprintf(stderr, "invariant failed: %s (%s:%d)\n", #cond, __FILE__, __LINE__); \
            std::abort();                                                             \
        }                                                                             \
    } while (0)
