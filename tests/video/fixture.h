#pragma once
// A configuration directory, a recording error presenter and a clean grabber for each test.

#include "common/tempdir.h"
#include "platform/ports.h"
#include "platform/sync.h"
#include "shell/appstate.h"
#include "shell/config.h"
#include "shell/errors.h"
#include "sim/lab.h"
#include "video/acquisition.h"
#include "video/grabber.h"
#include "video/tracker.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace zel::video::testing {

class VideoTest : public ::testing::Test {
protected:
    void SetUp() override {
        shell::SetConfigDirectory(m_dir.Path());
        shell::SetErrorPresenter(&m_reports);
        shell::ContinueSwitch() = 1;  // a critical report must not end the test
        shell::ResetAppState();
        ResetDominoLibrary();
        ResetGrabber();
        ResetStream();
        ResetTrackerState();
        platform::ResetPorts();
        platform::ResetNamedEvents();
        sim::Lab().Reset();
    }
    void TearDown() override {
        ResetDominoLibrary();
        ResetGrabber();
        sim::Lab().Reset();
        shell::SetErrorPresenter(nullptr);
        shell::ContinueSwitch() = 0;
        shell::ResetAppState();
    }
    void Config(const std::string& text) { m_dir.Write("zelmora.cfg", text); }
    std::vector<std::string> Codes() const {
        std::vector<std::string> codes;
        for (const auto& r : m_reports.Reports()) codes.push_back(r.code.empty() ? r.text : r.code);
        return codes;
    }

    zel::testing::TempDir m_dir;
    shell::RecordingPresenter m_reports;
};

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
        for (int k = 0; k < lines / 288; ++k) std::memcpy(dst + k * 768 * 288, m_field.data(), m_field.size());
    }
    bool FastPacing() const override { return true; }
    std::string Describe() const override { return "disc"; }

private:
    std::vector<std::uint8_t> m_field;
};

}  // namespace zel::video::testing
