#pragma once
// The acquisition fixture of every video test, and a cheap frame source.

#include "common/acquisitionrun.h"
#include "sim/camera.h"
#include "video/tracker.h"
#include "video/videosettings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace zel::video::testing {

using VideoTest = zel::testing::AcquisitionTest;

// A still field with a dark disc: cheap to deliver, so that tests can run thousands of fields.
class DiscSource : public FrameSource {
public:
    explicit DiscSource(int cx = 384, int cyFrame = 288) : m_field(768 * 288, 200) {
        for (int r = 0; r < 288; ++r)
            for (int c = 0; c < 768; ++c) {
                const int dx = c - cx, dy = 2 * r - cyFrame;
                if (dx * dx + dy * dy <= 1600) m_field[r * 768 + c] = 20;
            }
    }
    void Render(std::uint64_t, int lines, std::uint8_t* dst) override {
        for (int k = 0; k < lines / 288; ++k)
            std::memcpy(dst + k * 768 * 288, m_field.data(), m_field.size());
    }
    bool FastPacing() const override { return true; }
    std::string Describe() const override { return "disc"; }

private:
    std::vector<std::uint8_t> m_field;
};

// The tracker with a box on a virtual-camera field whose pupil (straight-ahead gaze) is at image
// line `line`: the centre found in image pixels, and the camera's truth.
struct Tracked {
    bool found = false;
    double x = 0, y = 0;
};
inline Tracked TrackVirtualField(int line, const VideoSettings& s, std::uint8_t method,
                                 sim::FieldTruth& truth) {
    sim::CameraParams params;
    params.centreY = line;
    sim::VirtualCamera camera(params, [](double) { return sim::EyeState{}; });
    std::vector<std::uint8_t> field(768 * 288);
    camera.RenderField(10, field.data());
    truth = camera.LastTruth();
    FillColumnThresholds(s.threshold);
    const TrackerParameters p = PrepareTracking(s);
    const std::uint8_t* box = field.data() + (s.boxTop / 2) * 768 + s.boxLeft;
    const TrackResult r = TrackPupil(p, box, nullptr, method, 0);
    Tracked t;
    t.found = r.rawX != 0 && r.rawY != 0;
    t.x = s.boxLeft + r.rawX / 8.0;
    t.y = 2 * (s.boxTop / 2) + r.rawY / 8.0;
    return t;
}

// The circle fit finds the true centre within a pixel; the contour method too horizontally, but
// the corneal reflections notching the pupil's top move its vertical centre, by up to 3.5 lines
// on the virtual eye.
inline void ExpectTracked(int line, const VideoSettings& s) {
    sim::FieldTruth truth;
    const Tracked circle = TrackVirtualField(line, s, kCircleFitMethod, truth);
    ASSERT_TRUE(circle.found);
    EXPECT_NEAR(circle.x, truth.x, 1.0);
    EXPECT_NEAR(circle.y, truth.y, 1.0);
    const Tracked contour = TrackVirtualField(line, s, kContourMethod, truth);
    ASSERT_TRUE(contour.found);
    EXPECT_NEAR(contour.x, truth.x, 1.0);
    EXPECT_NEAR(contour.y, truth.y, 4.0);
}

}  // namespace zel::video::testing
