#pragma once
// Small recorded signals built sample by sample: fixations, saccades answering target jumps,
// and the jump events a recording stores.

#include "examination/eventlist.h"
#include "saccade/analysis.h"

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace zel::saccade::testing {

// 48 tracker units a degree, as the virtual camera.
inline constexpr float kFactor = 1.0f / 48.0f;

class SignalBuilder {
public:
    explicit SignalBuilder(int level = 2000) : m_level(level) {}
    // n samples at the current level; with noise, alternately +noise and -noise around it.
    SignalBuilder& Hold(int n, int noise = 0) {
        for (int i = 0; i < n; ++i)
            m_s.push_back(static_cast<std::int16_t>(m_level + (noise && (i % 2) ? noise : 0)));
        return *this;
    }
    // A saccade of `units` in four samples (one, three, three and one eighths of it).
    SignalBuilder& Move(int units) {
        const int parts[] = {1, 3, 3, 1};
        int done = 0, sum = 0;
        for (int p : parts) {
            sum += p;
            const int now = units * sum / 8;
            m_level += now - done;
            done = now;
            m_s.push_back(static_cast<std::int16_t>(m_level));
        }
        return *this;
    }
    // One sample per change, in units.
    SignalBuilder& Steps(std::initializer_list<int> changes) {
        for (int c : changes) {
            m_level += c;
            m_s.push_back(static_cast<std::int16_t>(m_level));
        }
        return *this;
    }
    // The jump of the target to `degrees` at the current sample.
    SignalBuilder& Jump(int degrees) {
        m_events.push_back(
            {static_cast<std::int32_t>(m_s.size()), examination::kEventSaccadeTop, degrees});
        return *this;
    }
    int Size() const { return static_cast<int>(m_s.size()); }
    const std::vector<std::int16_t>& Samples() const { return m_s; }
    SaccadeInput Input() const {
        return {m_s.data(), static_cast<std::int32_t>(m_s.size()), kFactor, m_events};
    }

private:
    int m_level;
    std::vector<std::int16_t> m_s;
    std::vector<examination::EventRecord> m_events;
};

// Analysed with one zone over the whole signal.
inline SaccadeAnalysis AnalyseAll(const SaccadeInput& in, const SaccadeTolerances& tol = {},
                                  const Reading& reading = SoundReading()) {
    SaccadeAnalysis an;
    examination::ZoneList zones;
    examination::AddZone(zones, 0, in.samples);
    AnalyseWithZones(in, tol, zones, an, reading);
    return an;
}

}  // namespace zel::saccade::testing
