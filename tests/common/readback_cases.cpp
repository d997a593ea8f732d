#include "readback_cases.h"

namespace {

class PlainForm : public tk::Form {
public:
    explicit PlainForm(tk::Runtime& rt) : tk::Form(rt, "PlainForm") {
        border = tk::BorderStyle::None;
        showInTaskbar = false;
        design = {0, 0, 780, 1665};
    }
};

}  // namespace

const std::vector<ReadbackCase>& ReadbackCases() {
    static const std::vector<ReadbackCase> cases = {
        // A slide step and the narrowing: 255 twips are 17, 21.25 and 25.5
        // pixels (the half goes to the even neighbour).
        {96, {15310, 9355, 255, 1665}, {15315, 9360, 255, 1665}},
        {120, {15310, 10792, 255, 1668}, {15312, 10788, 252, 1668}},
        {144, {15310, 12245, 255, 1665}, {15310, 12240, 260, 1660}},
        // Whole pixels already, but for the left edge.
        {96, {1205, 300, 780, 1665}, {1200, 300, 780, 1665}},
        {120, {1205, 300, 780, 1668}, {1200, 300, 780, 1668}},
        {144, {1205, 300, 780, 1660}, {1200, 300, 780, 1660}},
    };
    return cases;
}

tk::Place RunReadbackCase(tk::Runtime& runtime, const ReadbackCase& c, void (*window)(sys::Handle, void*),
                         void* context) {
    PlainForm form(runtime);
    form.LoadForm(nullptr);
    form.Move(c.asked.left, c.asked.top, c.asked.width, c.asked.height);
    tk::Place read{form.Left(), form.Top(), form.Width(), form.Height()};
    // SetLeft and SetTop read back the same way.
    form.SetLeft(c.asked.left);
    form.SetTop(c.asked.top);
    if (form.Left() != read.left || form.Top() != read.top) read = tk::Place{-1, -1, -1, -1};
    if (window) window(form.hWnd(), context);
    return read;
}
