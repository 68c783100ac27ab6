#include "saccade/virtualrun.h"

#include "core/commandids.h"
#include "examination/testdescriptor.h"
#include "saccade/hooks.h"
#include "sim/control.h"
#include "sim/lab.h"
#include "sim/simulatedsource.h"
#include "stimulation/device.h"
#include "video/grabber.h"
#include "video/session.h"

#include <chrono>
#include <thread>

namespace zel::saccade {

namespace {

// The cycle's host without windows: the virtual eye's box, every prompt answered Yes.
class VirtualHost : public examination::LifecycleHost {
public:
    VirtualHost() : m_acquisition(Box()) {}
    video::AcquisitionHost& Acquisition() override { return m_acquisition; }
    bool AskYesNo(const std::string&) override { return true; }
    void PostCommand(std::uint32_t) override {}
    int Posted() const { return m_acquisition.Posted(); }

private:
    static video::VideoSettings Box() {
        video::VideoSettings s;
        sim::SetSimulatedEyeBox(s);
        return s;
    }
    video::HeadlessHost m_acquisition;
};

class Hooks : public SaccadeHooks {
public:
    explicit Hooks(std::int32_t samples) : m_samples(samples) {}
    std::int32_t StartEventList(examination::EventList& list,
                                examination::TestDescriptor& d) const override {
        SaccadeHooks::StartEventList(list, d);
        return m_samples;
    }

private:
    std::int32_t m_samples;
};

bool WaitFor(const std::function<bool()>& done, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

}  // namespace

VirtualSaccadeOutcome RecordVirtualSaccades(const VirtualSaccadeOptions& o) {
    VirtualSaccadeOutcome out;
    sim::Lab().Reset();
    sim::Control().Reset();
    sim::SeatPatient(o.patient);
    video::SetFrameSourceFactory([](int board) -> std::unique_ptr<video::FrameSource> {
        if (board != 0) return nullptr;
        return std::make_unique<sim::SimulatedSource>(sim::ConfiguredCameraParams(), true);
    });
    video::StartGrabberBoards();

    Hooks hooks(o.samples);
    if (!o.sequenceFile.empty()) hooks.SetSequenceFile(o.sequenceFile);
    auto d = std::make_unique<examination::SaccadeTest>(o.where);
    d->header.signalFlags =
        examination::kRightEye | (o.vertical ? examination::kVertical : examination::kHorizontal);
    d->header.systemType = examination::kGoggles;
    d->block.orientation =
        o.vertical ? examination::kOrientVertical : examination::kOrientHorizontal;
    examination::SetFieldText(d->block.sequence, sizeof d->block.sequence, o.sequence);
    if (o.vertical)
        d->header.factorRightV = o.factor;
    else
        d->header.factorRightH = o.factor;

    VirtualHost host;
    {
        examination::ExaminationRun run(hooks, std::move(d));
        run.Start(host);
        const auto frames = [] { return video::Stream().frameCounter.load(); };
        const std::int32_t settle = o.settleFrames;
        if (WaitFor([&] { return frames() >= settle; }, std::chrono::seconds(120))) {
            run.Record();
            out.reachedLimit = WaitFor([&] { return host.Posted() > 0; },
                                       std::chrono::seconds(120 + o.samples / 10));
        }
        if (auto* list = run.Events()) out.jumps = list->EventCount();
        out.status = run.StopAndSave(host);
        out.saved = run.Saved();
        out.suffix = run.Descriptor().header.SuffixChar();
        out.samples = static_cast<std::int32_t>(run.Descriptor().header.sampleCount);
    }
    video::StopGrabberBoards();
    video::SetFrameSourceFactory({});
    if (!out.reachedLimit) out.error = "the acquisition did not reach its sample limit";
    return out;
}

}  // namespace zel::saccade
