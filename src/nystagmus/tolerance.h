#pragma once
// The seven knobs of the nystagmus detector, from [TOLERANCE] of zelmora.cfg.

#include <cstdint>
#include <string>
#include <string_view>

namespace zel::nystagmus {

struct ToleranceSettings {
    std::uint32_t fusion = 1;          // keep only the beats both passes found, averaged
    std::uint32_t extraLinearity = 0;  // threshold 0.995 whatever linearity says
    std::uint32_t flatTops = 1;        // a turning point may have a zero difference
    std::uint32_t pointedTops = 0;     // the turning sample is the extreme of two each side
    std::uint32_t distinctSlopes = 0;  // the sides differ in slope by a factor of 1.5
    std::int32_t tolerance = 4;        // 0 to 20
    float linearity = 0.97f;           // 0.75 to 1.00
};

// The keys of [TOLERANCE] with their defaults as the file holds them (r in hundredths).
struct ToleranceKey {
    const char* key;
    std::int32_t defaultValue;
};
inline constexpr ToleranceKey kToleranceKeys[] = {{"fusion", 1}, {"extraplat", 0}, {"o", 1},
                                                  {"mwhard", 0}, {"distinct", 0},  {"retry", 4},
                                                  {"r", 97}};

// Sets the field of one key (case ignored) from its value as the file holds it; false for a
// name that is not one of the keys.
bool SetToleranceKey(ToleranceSettings& settings, std::string_view key, std::int32_t value);

// Reads the seven keys of [TOLERANCE] in the file given (zelmora.cfg of the instance when
// empty), each with its default.
void LoadToleranceSettings(ToleranceSettings& settings, const std::string& path = {});

// The one record of the process that detection uses; tests assign it a fresh record.
ToleranceSettings& CurrentToleranceSettings();

// What detection derives from the settings.
float LinearityThreshold(const ToleranceSettings& s);
std::int32_t AllowedExceptions(const ToleranceSettings& s);

// The state of the DLGTOLNYST controls, apart from any window system.
struct ToleranceDialogState {
    bool fusion = false;
    bool extraLinearity = false;
    bool flatTops = false;
    bool pointedTops = false;
    bool distinctSlopes = false;
    int tolerancePos = 0;  // track bar 0..20
    int linearityPos = 0;  // track bar 75..100
};

inline constexpr int kToleranceMin = 0, kToleranceMax = 20;
inline constexpr int kLinearityMin = 75, kLinearityMax = 100;

// Control ids of the dialog template.
enum ToleranceDialogId : int {
    kIdOk = 1,
    kIdAbandon = 2,
    kIdDefault = 3,
    kIdFusion = 1053,
    kIdFlatTops = 1056,
    kIdPointedTops = 1057,
    kIdDistinct = 1058,
    kIdTolerance = 1059,
    kIdLinearity = 1060,
    kIdExtraLinearity = 1061,
    kIdToleranceValue = 1062,  // the track bars' values, beside them
    kIdLinearityValue = 1063,
};

// The controls as the dialog opens; track bars hold their positions inside their ranges.
ToleranceDialogState OpenToleranceDialog(const ToleranceSettings& s);

// "OK": reads the controls back into the settings. Dialog result 0.
void AcceptToleranceDialog(const ToleranceDialogState& state, ToleranceSettings& s);

// "Défaut": the file values, whatever the controls say. Dialog result 0.
void DefaultToleranceDialog(ToleranceSettings& s, const std::string& path = {});

}  // namespace zel::nystagmus
