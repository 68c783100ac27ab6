#pragma once
// A saccade recording of the virtual lab without a window: the saccade event list steps the
// VIRTUAL stimulator's target through a sequence, the seated virtual patient follows it, the
// virtual camera films the eye and the acquisition tracks and stores it; the list turns the
// stimulator's tops into target jumps once recording.

#include "common/acquisitionrun.h"
#include "saccade/eventlist.h"
#include "sim/patient.h"
#include "stimulation/device.h"

#include <memory>
#include <string>
#include <vector>

namespace zel::testing {

// Eighths of a pixel, 6 camera pixels a degree: the virtual camera's true factor.
inline constexpr float kVirtualFactor = 1.0f / 48.0f;

struct VirtualSaccades {
    std::vector<std::int16_t> signal;
    std::vector<examination::EventRecord> events;
};

class SaccadeLabTest : public AcquisitionTest {
protected:
    void SetUp() override {
        AcquisitionTest::SetUp();
        // The recording thread's late wakes are part of the test: a short pause a field.
        Config(
            "[SYSTEM]\nsizebufferinpoint=20000\nglasses=on\n"
            "[GRABBER]\nboard0=simulated\npacing=fast\nfastsleep=1\n"
            "[DEVICEDLL]\ndir=" +
            BinaryDir() + "/plugins\n");
        video::StartGrabberBoards();
    }
    void TearDown() override {
        video::StopGrabberBoards();
        AcquisitionTest::TearDown();
    }

    // Records `samples` samples of `sequence` (steps "P, D" of a zelsaccade.cfg section).
    VirtualSaccades Record(const sim::PatientParameters& patient,
                           const std::vector<std::string>& sequence, int samples) {
        std::string file = "[LIST]\n0=Test\n[Test]\n";
        for (std::size_t i = 0; i < sequence.size(); ++i)
            file += std::to_string(i) + "=" + sequence[i] + "\n";
        m_dir.Write("zelsaccade.cfg", file);
        sim::SeatPatient(patient);

        auto device = stimulation::CreateStimulatorDevice("VIRTUAL");
        EXPECT_TRUE(device->Loaded());
        Host host(*device);
        saccade::SaccadeEventList list(&host, &host, "Test", m_dir.File("zelsaccade.cfg"));
        list.Load();
        list.Reset(kVirtualFactor);
        device->InitDevice();
        device->Call(stimulation::Entry::initsaccade, 0, 0, 0, 0);
        list.Start();

        auto frameEvent = platform::CreateNamedEvent("ONEMOREFRAME");
        video::RecordingStream& s = video::Stream();
        SimulatedEyeHost eye;
        video::StartAcquisition(eye, video::kRightEyeBit, video::kGoggles, core::kCmdCalibStop,
                                samples, "");
        int last = -1;
        const int maxFrames = 4 * samples + 200;
        while (!eye.posted.load() && s.sampleIndex.load() < samples &&
               s.frameCounter.load() < maxFrames) {
            frameEvent->Wait(50);
            const int frame = s.frameCounter.load();
            if (frame == last) continue;
            last = frame;
            list.OnFrame();
            // Recording from the first second on, when the tracker has settled.
            if (frame >= 50 && !s.recording.load()) {
                s.recording.store(1);
                list.StartTopWatch();
            }
        }
        video::StopAcquisition(video::kGoggles);
        device->Call(stimulation::Entry::finitsaccade, 0, 0);
        device->FinitDevice();
        stimulation::DestroyStimulatorDevice(std::move(device));
        VirtualSaccades out;
        out.signal.assign(s.horizontal.begin(), s.horizontal.begin() + s.sampleIndex.load());
        out.events = list.Events();
        return out;
    }

private:
    class Host : public examination::EventHost, public saccade::TargetDriver {
    public:
        explicit Host(stimulation::StimulatorDevice& d) : m_device(d) {}
        std::int32_t StoredSamples() override { return video::Stream().sampleIndex.load(); }
        std::int32_t FrameCount() override { return video::Stream().frameCounter.load(); }
        std::int32_t ReadTop() override { return m_device.ReadTop(); }
        void Saccade(std::int32_t current, std::int32_t next) override {
            m_device.Call(stimulation::Entry::saccade, current, next, 0, 0);
        }

    private:
        stimulation::StimulatorDevice& m_device;
    };
};

}  // namespace zel::testing
