#include "stimulation/stimulusdriver.h"

#include <cmath>

namespace zel::stimulation {

std::optional<StimulusKind> ParseStimulusKind(std::string_view name) {
    if (name == "calib") return StimulusKind::Calib;
    if (name == "saccade") return StimulusKind::Saccade;
    if (name == "pursuit") return StimulusKind::Pursuit;
    if (name == "chair") return StimulusKind::Chair;
    return std::nullopt;
}

const char* StimulusName(StimulusKind kind) {
    switch (kind) {
        case StimulusKind::Calib:
            return "calib";
        case StimulusKind::Saccade:
            return "saccade";
        case StimulusKind::Pursuit:
            return "pursuit";
        default:
            return "chair";
    }
}

StimulusDriver::StimulusDriver(StimulatorDevice& device, StimulusKind kind, StimulusOptions options)
    : m_device(device), m_kind(kind), m_options(options) {}

std::int32_t StimulusDriver::Call(Entry e, std::vector<std::int32_t> args, int frame, int sample,
                                  bool keep) {
    std::int32_t a[4] = {0, 0, 0, 0};
    for (std::size_t i = 0; i < args.size() && i < 4; ++i) a[i] = args[i];
    const std::int32_t r = m_device.Call(e, a[0], a[1], a[2], a[3]);
    if (keep) m_calls.push_back(StimulusCall{frame, sample, e, std::move(args), r});
    return r;
}

void StimulusDriver::Start() {
    Call(Entry::initdevice, {0, 0, 0, 0});
    const std::int32_t v = m_options.vertical ? 1 : 0;
    switch (m_kind) {
        case StimulusKind::Calib:
            Call(Entry::initcalib, {Hundredths(m_options.period), m_options.rate,
                                    Hundredths(m_options.amplitude / 2.0f), v});
            break;
        case StimulusKind::Pursuit:
            Call(Entry::initpursuit, {Hundredths(m_options.period), Hundredths(m_options.amplitude),
                                      m_options.movement, v});
            break;
        case StimulusKind::Saccade:
            Call(Entry::initsaccade, {0, 0, 0, v});
            m_frameTarget = -1;
            m_nextStep = 0;
            break;
        case StimulusKind::Chair:
            Call(Entry::fixationoff, {});
            break;
    }
}

void StimulusDriver::OnFrame(int frame, int sample) {
    // The per-field calls are many: only the ones that change something are kept.
    switch (m_kind) {
        case StimulusKind::Calib:
            Call(Entry::calib, {}, frame, sample, false);
            break;
        case StimulusKind::Pursuit:
            Call(Entry::pursuit, {}, frame, sample, false);
            break;
        case StimulusKind::Saccade:
            if (m_frameTarget < 0 || frame >= m_frameTarget) {
                // Two steps, at -amplitude/2 and +amplitude/2, each half a period long.
                // Whole degrees (and fields) as the conversion truncates them; an amplitude or
                // a period beyond 32 bits (or not a number) gives none.
                const std::int32_t half = Hundredths(m_options.amplitude / 2.0f) / 100;
                const std::int32_t pos[2] = {-half, half};
                Call(Entry::saccade, {pos[m_nextStep], pos[1 - m_nextStep], 0, 0}, frame, sample);
                m_nextStep = 1 - m_nextStep;
                const std::int32_t fields =
                    Hundredths(m_options.period * static_cast<float>(m_options.rate) / 2.0f) / 100;
                m_frameTarget = frame + (fields > 0 ? fields : 1);
            }
            break;
        case StimulusKind::Chair: {
            const std::int32_t reading = Call(Entry::readval, {}, frame, sample, false);
            // A busy machine can wake this thread once for two fields: the field it slept through
            // takes the next reading, so the readings stay aligned with the samples.
            while (sample > 0 && m_chair.size() + 1 < static_cast<std::size_t>(sample))
                m_chair.push_back(reading);
            m_chair.push_back(reading);
            return;
        }
    }
    if (Call(Entry::readtop, {}, frame, sample, false) == 1) {
        m_tops.push_back(sample);
        m_calls.push_back(StimulusCall{frame, sample, Entry::readtop, {}, 1});
    }
}

void StimulusDriver::Stop() {
    switch (m_kind) {
        case StimulusKind::Calib:
            Call(Entry::finitcalib, {0, 0});
            break;
        case StimulusKind::Pursuit:
            Call(Entry::finitpursuit, {0, 0});
            break;
        case StimulusKind::Saccade:
            Call(Entry::finitsaccade, {0, 0});
            break;
        case StimulusKind::Chair:
            break;
    }
    Call(Entry::finitdevice, {0, 0});
}

}  // namespace zel::stimulation
