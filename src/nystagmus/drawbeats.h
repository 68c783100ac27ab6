#pragma once
// The beats of a list drawn over a trace through the drawing layer.

#include "display/devicecontext.h"
#include "nystagmus/beats.h"

namespace zel::nystagmus {

// The pen of a beat in the trace windows: the last of its flags' pens wins.
display::Pen BeatPen(std::uint32_t flags);
// The pen of a beat in the pendular velocity plot.
display::Pen BeatVelocityPen(std::uint32_t flags);

// Each beat as its slow-phase segment, in the list's display scales, `offset` added to the
// values. The context's pen is put back afterwards.
void DrawBeats(const NystagmusList& list, display::DeviceContext& dc, int offset);

// The pendular form: each beat as a horizontal line from start to end at the height
// offset + slope x 50 x factor (degrees per second), in the list's time scale and with its
// amplitude scale as the velocity zoom.
void DrawBeatVelocities(const NystagmusList& list, display::DeviceContext& dc, int offset,
                        float factor);

}  // namespace zel::nystagmus
