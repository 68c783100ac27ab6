#include "spontaneous/hooks.h"

#include "spontaneous/positions.h"

namespace zel::spontaneous {

void SpontaneousHooks::ApplyDefaults(examination::TestDescriptor& d) const {
    if (auto* t = dynamic_cast<examination::SpontaneousTest*>(&d)) ApplySpontaneousDefaults(*t);
}

}  // namespace zel::spontaneous
