#pragma once
// The chair calibration: two (reading, angle) pairs stored in [PENDULAR] of zelmora.cfg.

#include <cstdint>
#include <string>
#include <string_view>

namespace zel::stimulation {

struct ChairCalibration {
    std::int32_t leftValDevice = 0;   // calib_chair_l_valdevice
    std::int32_t leftValDegre = 0;    // calib_chair_l_valdegre
    std::int32_t rightValDevice = 0;  // calib_chair_r_valdevice
    std::int32_t rightValDegre = 0;   // calib_chair_r_valdegre
};

inline constexpr const char* kChairSection = "PENDULAR";

// The four keys (default 0) of the given configuration file.
ChairCalibration ReadChairCalibration(const std::string& configFile);
// The plug-in of the chair: [PENDULAR] DEVICE, default "VIRTUAL", at most 39 characters.
std::string ChairDeviceName(const std::string& configFile);

// A number typed in a dialog field, read as the dialog manager reads one: optional blanks,
// a '-' when signed, decimal digits, optional trailing blanks, within 32 bits. Anything else,
// and an empty field, is no number: false.
bool ParseFieldNumber(std::string_view text, bool isSigned, std::int64_t& out);

// The 32 bits of a field as they are stored: unsigned fields wrap into the signed key value.
std::int32_t FieldValue(std::string_view text, bool isSigned);

// A "Valeur lue" field: the unsigned 32 bits that "Lire" shows, or the signed number the field
// was opened with, so that a stored negative reading survives the dialog.
std::int32_t ReadingFieldValue(std::string_view text);

}  // namespace zel::stimulation
