#pragma once
// The information window's listing of the open patient's recorded tests.

#include "shell/infotree.h"

namespace zel::examination::ui {

// For each type the window lists, the patient's tests in file order: the test description and
// the examination's summary, with its duration, sampling rate and identifier.
shell::InfoTree::TestLister InfoTestLister();

}  // namespace zel::examination::ui
