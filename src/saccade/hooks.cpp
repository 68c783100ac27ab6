#include "saccade/hooks.h"

#include "core/config.h"
#include "core/errors.h"
#include "stimulation/device.h"
#include "video/acquisition.h"

namespace zel::saccade {

namespace {
using examination::TestHeader;
}

std::optional<std::int32_t> ParseOrientation(std::string_view word) {
    if (word == "hor") return examination::kOrientHorizontal;
    if (word == "ver") return examination::kOrientVertical;
    return std::nullopt;
}

void ApplySaccadeDefaults(examination::SaccadeTest& d) {
    const std::string cfg = core::ConfigPath(core::kMainConfigFile);
    if (auto o = ParseOrientation(core::ReadStringKey(kSection, "default_orient", "hor", 19, cfg)))
        d.block.orientation = *o;
    const std::string sequence =
        core::ReadStringKey(kSection, "default_sequence", core::kAbsent, 255, cfg);
    if (core::EqualsNoCase(sequence, core::kAbsent)) core::ReportError(8, 74, "SAC.DEF.EMP.000");
    examination::SetFieldText(d.block.sequence, sizeof d.block.sequence, sequence);
}

OrientationCapabilities ReadOrientationCapabilities() {
    const std::string device =
        examination::ExaminationDeviceName(examination::TableOf(examination::TestType::Saccade));
    return {stimulation::ReadCapability(device, "cap_sac_orient_hor") != 0,
            stimulation::ReadCapability(device, "cap_sac_orient_ver") != 0};
}

float RecordedFactor(const TestHeader& h) {
    using namespace examination;
    const std::uint32_t f = h.signalFlags;
    auto has = [f](std::uint32_t eye, std::uint32_t axis) { return (f & eye) && (f & axis); };
    if (has(kRightEye, kHorizontal)) return h.factorRightH;
    if (has(kLeftEye, kHorizontal)) return h.factorLeftH;
    if (has(kRightEye, kVertical)) return h.factorRightV;
    if (has(kLeftEye, kVertical)) return h.factorLeftV;
    return 0.0f;
}

void DeviceTargetDriver::Saccade(std::int32_t current, std::int32_t next) {
    if (stimulation::StimulatorDevice* d = stimulation::CurrentDevice().load())
        d->Call(stimulation::Entry::saccade, current, next, 0, 0);
}

void DeviceTargetDriver::ShowTarget(std::int32_t trackerUnits) {
    video::RecordingStream& s = video::Stream();
    s.stimulusValue.store(trackerUnits);
    s.stimulusTrace.store(1);
}

SaccadeHooks::SaccadeHooks()
    : m_table(examination::TableOf(examination::TestType::Saccade)), m_file(SequenceFilePath()) {}

void SaccadeHooks::ApplyDefaults(examination::TestDescriptor& d) const {
    if (auto* s = dynamic_cast<examination::SaccadeTest*>(&d)) ApplySaccadeDefaults(*s);
}

std::unique_ptr<examination::EventList> SaccadeHooks::CreateEventList(
    examination::TestDescriptor& d, examination::EventHost& host) const {
    std::string sequence;
    if (auto* s = dynamic_cast<examination::SaccadeTest*>(&d))
        sequence = examination::FieldText(s->block.sequence, sizeof s->block.sequence);
    auto list = std::make_unique<SaccadeEventList>(&host, &m_driver, sequence, m_file);
    m_list = list.get();
    return list;
}

std::int32_t SaccadeHooks::StartEventList(examination::EventList& list,
                                          examination::TestDescriptor& d) const {
    auto* s = dynamic_cast<SaccadeEventList*>(&list);
    if (!s) return 0;
    s->Load();
    s->Reset(RecordedFactor(d.header));
    return 0;
}

void SaccadeHooks::StartDevice(stimulation::StimulatorDevice& device,
                               examination::TestDescriptor& d) const {
    device.InitDevice();
    const bool vertical = (d.header.signalFlags & examination::kVertical) != 0;
    device.Call(stimulation::Entry::initsaccade, 0, 0, 0, vertical ? 1 : 0);
    // The device is current from here on: the first step reaches it.
    if (m_list) m_list->Start();
    m_list = nullptr;
}

void SaccadeHooks::StopDevice(stimulation::StimulatorDevice& device,
                              examination::TestDescriptor&) const {
    device.Call(stimulation::Entry::finitsaccade, 0, 0);
    device.FinitDevice();
}

void SaccadeHooks::Record(examination::Recording& recording, examination::EventList& list,
                          examination::TestDescriptor& d) const {
    ExaminationHooks::Record(recording, list, d);
    if (auto* s = dynamic_cast<SaccadeEventList*>(&list)) s->StartTopWatch();
}

}  // namespace zel::saccade
