#pragma once
// A lab without hardware for the caloric sequence: frames counted by hand, samples stored when
// a step switches storing on, every stimulator call, pen and prompt written down.

#include "caloric/sequencelist.h"
#include "examination/eventlist.h"
#include "platform/audio.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace zel::caloric::testing {

class FakeLab : public examination::EventHost,
                public CaloricStepActions,
                public platform::AudioPlayer {
public:
    std::int32_t StoredSamples() override { return samples; }
    std::int32_t FrameCount() override { return frames; }

    void SetTracePen(std::uint32_t rgb) override { pen = rgb; }
    void StartStoring() override { storing = true; }
    void IrrigationOn() override { Log("irrigationon"); }
    void IrrigationOff() override { Log("irrigationoff"); }
    void FixationOn() override { Log("fixationon"); }
    void FixationOff() override { Log("fixationoff"); }
    void Play(std::string_view name) override { Log("play " + std::string(name)); }

    // One field: the acquisition counts it (and stores while storing is on), then the
    // recording thread steps the list.
    void Frame(examination::EventList& list) {
        ++frames;
        if (storing) ++samples;
        list.OnFrame();
    }
    void Frames(examination::EventList& list, int n) {
        for (int i = 0; i < n; ++i) Frame(list);
    }

    // What happened, with the frame count since the record command.
    std::vector<std::string> Take() {
        std::vector<std::string> out;
        out.swap(log);
        return out;
    }

    std::int32_t frames = 1000;  // the acquisition ran a while before the record command
    std::int32_t samples = 0;
    bool storing = false;
    std::uint32_t pen = 0;
    std::vector<std::string> log;

private:
    void Log(std::string what) { log.push_back(std::move(what)); }
};

}  // namespace zel::caloric::testing
