#include "caloric/defaults.h"

#include "core/config.h"
#include "core/errors.h"

namespace zel::caloric {
namespace {

constexpr unsigned kMsgMissingSequence = 53;
constexpr std::size_t kSequenceChars = sizeof(examination::CaloricBlock{}.sequence) - 1;

std::string MainPath(const std::string& path) {
    return path.empty() ? core::ConfigPath(core::kMainConfigFile) : path;
}

}  // namespace

int IrrigationIndex(std::uint32_t irrigation) {
    switch (irrigation) {
        case examination::kRightWarm:
            return 0;
        case examination::kRightCold:
            return 1;
        case examination::kLeftWarm:
            return 2;
        case examination::kLeftCold:
            return 3;
        default:
            return -1;
    }
}

std::uint32_t IrrigationOfIndex(int index) {
    constexpr std::uint32_t kOf[] = {examination::kRightWarm, examination::kRightCold,
                                     examination::kLeftWarm, examination::kLeftCold};
    return index >= 0 && index < 4 ? kOf[index] : 0;
}

const char* IrrigationCode(int index) {
    constexpr const char* kCodes[] = {"DC", "DF", "GC", "GF"};
    return index >= 0 && index < 4 ? kCodes[index] : "";
}

const char* IrrigationName(int index) {
    constexpr const char* kNames[] = {"Droite Chaud", "Droite Froid", "Gauche Chaud",
                                      "Gauche Froid"};
    return index >= 0 && index < 4 ? kNames[index] : "";
}

int WarmTemperature(const std::string& mainPath) {
    return core::ReadIntKey(kSection, "default_temp_warm", kDefaultTempWarm, MainPath(mainPath));
}

int ColdTemperature(const std::string& mainPath) {
    return core::ReadIntKey(kSection, "default_temp_cold", kDefaultTempCold, MainPath(mainPath));
}

std::optional<std::uint32_t> DefaultTemperature(std::uint32_t irrigation,
                                                const std::string& mainPath) {
    if (irrigation == examination::kRightWarm || irrigation == examination::kLeftWarm)
        return static_cast<std::uint32_t>(WarmTemperature(mainPath));
    if (irrigation == examination::kRightCold || irrigation == examination::kLeftCold)
        return static_cast<std::uint32_t>(ColdTemperature(mainPath));
    return std::nullopt;
}

void ApplyCaloricDefaults(examination::CaloricTest& test, const std::string& mainPath) {
    const std::string path = MainPath(mainPath);
    examination::CaloricBlock& b = test.block;

    const std::string irrigator =
        core::ReadStringKey(kSection, "default_irrigator", core::kAbsent, 10, path);
    b.irrigator = examination::kWater;
    if (core::EqualsNoCase(irrigator, "air")) b.irrigator = examination::kAir;
    if (core::EqualsNoCase(irrigator, "gaz")) b.irrigator = examination::kGas;

    const int last = core::ReadIntKey(kSection, "lastdone", 0, path);
    const int next = core::ReadIntKey(kSection, "lastdone" + std::to_string(last), 0, path);
    b.irrigation = static_cast<std::uint32_t>(next + 3);

    if (const std::optional<std::uint32_t> t = DefaultTemperature(b.irrigation, path))
        b.temperature = *t;

    const std::string sequence =
        core::ReadStringKey(kSection, "default_sequence", core::kAbsent, kSequenceChars, path);
    if (sequence == core::kAbsent)
        core::ReportError(core::kError, kMsgMissingSequence, "CAL.DEF.SEQ.000");
    examination::SetFieldText(b.sequence, sizeof b.sequence, sequence);
}

void WriteLastDone(std::uint32_t irrigation, const std::string& mainPath) {
    core::WriteIntKey(kSection, "lastdone", static_cast<int>(irrigation) - 3, MainPath(mainPath));
}

bool AskForManualCount(const std::string& mainPath) {
    return core::EqualsNoCase(
        core::ReadStringKey(kSection, "askformanualnystcount", "off", 10, MainPath(mainPath)),
        "on");
}

std::string CaloricTraceTitle(const examination::CaloricBlock& block) {
    std::string title = " - seq: " + examination::FieldText(block.sequence, sizeof block.sequence);
    switch (block.irrigation) {
        case examination::kRightWarm:
            return title + " - Irrig: Droite Chaude";
        case examination::kLeftWarm:
            return title + " - Irrig: Gauche Chaude";
        case examination::kRightCold:
            return title + " - Irrig: Droite Froide";
        case examination::kLeftCold:
            return title + " - Irrig: Gauche Froide";
        default:
            return title + "!ERROR!";
    }
}

void DescribeCaloricTest(const examination::CaloricTest& test, std::string& text) {
    text += test.Summary();
}

}  // namespace zel::caloric
