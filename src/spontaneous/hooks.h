#pragma once
// What the spontaneous test adds to the recording of the life cycle: the defaults of a new
// test. The common save writes no event or zone file for it: a new test opens without
// compute zones.

#include "examination/lifecycle.h"

namespace zel::spontaneous {

class SpontaneousHooks : public examination::CommonHooks {
public:
    SpontaneousHooks() : CommonHooks(examination::TestType::Spontaneous) {}
    // [SPONTANEOUS] default_calibration and default_position (ApplySpontaneousDefaults).
    void ApplyDefaults(examination::TestDescriptor& d) const override;
};

}  // namespace zel::spontaneous
