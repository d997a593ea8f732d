#include "fullscreen_cases.h"

const std::vector<FullScreenCase>& FullScreenCases() {
    static const std::vector<FullScreenCase> cases = {
        {"a captionless window over the whole monitor", false, false, 0, false, true},
        {"a maximized window with its caption", true, true, 0, false, false},
        {"a captionless window one pixel short", false, false, 1, false, false},
        {"a captioned window of the monitor's size", true, false, 0, false, false},
        {"the desktop", false, false, 0, true, false},
    };
    return cases;
}
