// What the fuzzers share: the headless program and a check that stops
// the run.
#pragma once

#include <cstdio>
#include <cstdlib>

#include "tests/common/headless_program.h"

using FuzzProgram = HeadlessProgram;

// Stops the run with a message libFuzzer keeps beside the crashing input.
#define FUZZ_CHECK(cond)                                                              \
    do {                                                                              \
        if (!(cond)) {                                                                \
            std::fprintf(stderr, "invariant failed: %s (%s:%d)\n", #cond, __FILE__, __LINE__); \
            std::abort();                                                             \
        }                                                                             \
    } while (0)
