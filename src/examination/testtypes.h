#pragma once
// The six examination types that store tests, and the table that tells their files apart.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zel::examination {

enum class TestType { Calibration, Caloric, Spontaneous, Pendular, Saccade, Pursuit };

inline constexpr TestType kAllTestTypes[] = {TestType::Calibration, TestType::Caloric,
                                             TestType::Spontaneous, TestType::Pendular,
                                             TestType::Saccade,     TestType::Pursuit};

// The eight extensions of a descriptor, in its order. The calibration type has no event and
// zone files: those are empty.
enum class FileKind {
    Header,
    Events,
    ZonesRightH,
    ZonesRightV,
    ZonesLeftH,
    ZonesLeftV,
    Trace,
    Set,
};

struct TestTypeInfo {
    TestType type;
    const char* code;          // the command-line name: cab, cal, spo, rot, sac, pur
    const char* header;        // ".CAL"
    char letter;               // 'C': the other extensions are "." + letter + a kind letter
    const char* section;       // configuration section read by the default selection
    std::size_t blockSize;     // parameter block after the 48-byte header
    bool eventFile;            // the type writes an event file at the end of a recording
    bool zoneFiles;            // the type has compute-zone files
    std::int32_t signalRange;  // recorded values lie between 0 and this, for drawing
    const char* traceTitle;    // title of the printed trace strips
};

const TestTypeInfo& Info(TestType type);
std::size_t EntrySize(TestType type);
// ".CAL", ".CE", ".CZ", ...; empty for a kind the type lacks.
std::string Extension(TestType type, FileKind kind);
// "cab" .. "pur"; nothing for another word.
std::optional<TestType> ParseTestType(std::string_view code);

// The 36 suffixes, in allocation order.
inline constexpr char kSuffixChars[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
inline constexpr int kSuffixCount = 36;
// Index of a suffix character in allocation order, -1 for any other character.
int SuffixIndex(char c);

}  // namespace zel::examination
