#pragma once
// What a new caloric test proposes, from [CALORIC] of zelmora.cfg, and the texts that name a
// caloric test.

#include "examination/testdescriptor.h"

#include <cstdint>
#include <optional>
#include <string>

namespace zel::caloric {

inline constexpr const char* kSection = "CALORIC";
inline constexpr int kDefaultTempWarm = 44;
inline constexpr int kDefaultTempCold = 30;
inline constexpr int kMinTemperature = 6;  // the track bar of the parameter dialog
inline constexpr int kMaxTemperature = 51;

// The irrigation index of the analyses: 0 right warm "DC", 1 right cold "DF", 2 left warm
// "GC", 3 left cold "GF". -1 for an irrigation value that is none of the four.
int IrrigationIndex(std::uint32_t irrigation);
// Back: 3, 5, 4, 6.
std::uint32_t IrrigationOfIndex(int index);
inline bool IsRightIrrigation(int index) {
    return index == 0 || index == 1;
}
// "DC", "DF", "GC", "GF".
const char* IrrigationCode(int index);
// "Droite Chaud", "Droite Froid", "Gauche Chaud", "Gauche Froid".
const char* IrrigationName(int index);

// default_temp_warm for a warm irrigation, default_temp_cold for a cold one; nothing for an
// irrigation value that is none of the four.
std::optional<std::uint32_t> DefaultTemperature(std::uint32_t irrigation,
                                                const std::string& mainPath = {});
int WarmTemperature(const std::string& mainPath = {});
int ColdTemperature(const std::string& mainPath = {});

// The caloric defaults of a new test, after the eye, axis, mounting and calibration device of
// the common rule: the irrigator (default_irrigator "eau", "air", "gaz", case ignored; water
// otherwise), the irrigation proposed after the one saved last (lastdone, then lastdoneN, + 3),
// its temperature and default_sequence. A missing default_sequence is reported
// (CAL.DEF.SEQ.000) and the sequence becomes "touf".
void ApplyCaloricDefaults(examination::CaloricTest& test, const std::string& mainPath = {});

// [CALORIC] lastdone := irrigation - 3, after a save.
void WriteLastDone(std::uint32_t irrigation, const std::string& mainPath = {});

// [CALORIC] askformanualnystcount "on", case ignored.
bool AskForManualCount(const std::string& mainPath = {});

// The recording's trace window title: " - seq: " + sequence + " - Irrig: Droite Chaude" ...,
// "!ERROR!" in place of the irrigation for a value that is none of the four.
std::string CaloricTraceTitle(const examination::CaloricBlock& block);

// Appends the caloric part of a test's line: " [Droite Chaud] ", " [44°] ", " [Eau] ",
// " [Séq: standard] ".
void DescribeCaloricTest(const examination::CaloricTest& test, std::string& text);

}  // namespace zel::caloric
