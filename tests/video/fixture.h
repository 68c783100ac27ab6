#pragma once
// The acquisition fixture of every video test, and a cheap frame source.

#include "common/acquisitionrun.h"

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

}  // namespace zel::video::testing
