// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/gui_test.h"

namespace brelk::testing {

// Clears the record, then builds a window that reports into it; cleanup() destroys that window.
void GuiTest::init() {
    recorded_ = {};
    form_ = makeMainWindow(recorded_);
}

void GuiTest::cleanup() {
    form_.reset();
}

} // namespace brelk::testing
