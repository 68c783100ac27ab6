#include "caloric/sequence.h"

#include "core/config.h"
#include "core/errors.h"
#include "platform/files.h"
#include "platform/profile.h"

#include <algorithm>

namespace zel::caloric {
namespace {

constexpr unsigned kMsgUnknownStep = 57;
constexpr unsigned kMsgInvalidSequence = 101;

// The sequences file is read once per operation; a file that cannot be read has no sequence.
std::string FileText(const std::string& path) {
    std::optional<std::string> text = platform::ReadWholeFile(SequencesPath(path));
    return text ? std::move(*text) : std::string();
}

std::optional<std::string> Value(const std::string& text, std::string_view section,
                                 const std::string& key) {
    return platform::FindProfileValue(text, section, key);
}

bool IsSeparator(char c) {
    return c == ',' || c == ' ' || c == '\t';
}

}  // namespace

std::optional<std::int32_t> StepCodeOf(std::string_view word) {
    if (word == "IRRIG") return kStepIrrigation;
    if (word == "PAUSE") return kStepPause;
    if (word == "NORMAL") return kStepNormal;
    if (word == "EYEOPEN") return kStepEyesOpen;
    return std::nullopt;
}

StepText SplitStepText(std::string_view value) {
    StepText out;
    std::size_t i = 0;
    while (i < value.size() && !IsSeparator(value[i])) ++i;
    out.word = std::string(value.substr(0, i));
    while (i < value.size() && IsSeparator(value[i])) ++i;
    out.seconds = std::max(0, platform::ParseProfileInt(value.substr(i), 0));
    return out;
}

std::string SequencesPath(const std::string& path) {
    return path.empty() ? core::ConfigPath(kSequencesFile) : path;
}

std::vector<std::string> SequenceNames(const std::string& path) {
    const std::string text = FileText(path);
    std::vector<std::string> names;
    for (int i = 0;; ++i) {
        std::optional<std::string> v = Value(text, "LIST", std::to_string(i));
        if (!v) break;
        names.push_back(std::move(*v));
    }
    return names;
}

std::vector<std::string> SequenceStepTexts(std::string_view sequence, const std::string& path) {
    const std::string text = FileText(path);
    std::vector<std::string> steps;
    for (int i = 0;; ++i) {
        std::optional<std::string> v = Value(text, sequence, std::to_string(i));
        if (!v) break;
        steps.push_back(std::move(*v));
    }
    return steps;
}

bool SequencePromptsEnabled(std::string_view sequence, const std::string& path,
                            const std::string& mainPath) {
    const std::optional<std::string> sound = Value(FileText(path), sequence, "sound");
    if (!sound || !core::EqualsNoCase(*sound, "on")) return false;
    const std::string system =
        core::ReadStringKey("SYSTEM", "sound", "on", 10,
                            mainPath.empty() ? core::ConfigPath(core::kMainConfigFile) : mainPath);
    return !core::EqualsNoCase(system, "off");
}

std::int32_t LoadSequenceSteps(examination::EventList& list, std::string_view sequence,
                               const std::string& path) {
    list.ClearSteps();
    std::int32_t total = 0;
    std::int32_t previous = kStepPause;  // a first step of unknown type does nothing
    const std::vector<std::string> texts = SequenceStepTexts(sequence, path);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (static_cast<int>(i) >= kMaxSequenceSteps) {
            core::ReportError(core::kWarning, kMsgInvalidSequence, "EVE.CAL.STP.000");
            break;
        }
        const StepText step = SplitStepText(texts[i]);
        std::optional<std::int32_t> code = StepCodeOf(step.word);
        if (!code) {
            core::ReportError(core::kError, kMsgUnknownStep, "EVE.CAL.TYP.000");
            code = previous;
        }
        previous = *code;
        // A duration no recording reaches keeps the limit within the arrays' range.
        const std::int32_t samples =
            std::min<std::int32_t>(step.seconds, 1 << 20) * kSamplesPerSecond;
        list.AddStep({samples, *code, 0});
        total = static_cast<std::int32_t>(
            std::min<std::int64_t>(std::int64_t{total} + samples, std::int64_t{1} << 30));
    }
    list.AddStep({0, kStepEnd, 0});
    return total;
}

void LoadSequenceZones(examination::ZoneList& zones, std::string_view sequence,
                       const std::string& path) {
    zones = examination::ZoneList{};
    const std::string text = FileText(path);
    const std::string section = std::string(sequence) + "COMPUTE";
    std::int64_t position = 0;
    for (int i = 0;; ++i) {
        const std::optional<std::string> v = Value(text, section, std::to_string(i));
        if (!v) break;
        const StepText stretch = SplitStepText(*v);
        const std::int64_t end = std::min<std::int64_t>(
            position + std::int64_t{stretch.seconds} * kSamplesPerSecond, std::int64_t{1} << 30);
        if (stretch.word == "COMPUTE") {
            if (zones.count < examination::kMaxZones) {
                zones.start[zones.count] = static_cast<std::int32_t>(position);
                zones.end[zones.count] = static_cast<std::int32_t>(end);
                ++zones.count;
            }
        } else if (stretch.word != "NOCOMPUTE") {
            core::ReportError(core::kCritical, kMsgInvalidSequence, "CAL.ZCA.SEQ.000");
        }
        position = end;
    }
}

}  // namespace zel::caloric
