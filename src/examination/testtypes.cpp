#include "examination/testtypes.h"

#include "examination/testheader.h"

#include <cstring>

namespace zel::examination {
namespace {

// The spontaneous section is spelt without its E on purpose: the default selection reads that
// section while the type's own keys live in [SPONTANEOUS].
constexpr TestTypeInfo kTypes[] = {
    {TestType::Calibration, "cab", ".CAB", 'B', "CALIBRATION", 44, false, false, 3000, "Tracé"},
    {TestType::Caloric, "cal", ".CAL", 'C', "CALORIC", 40, true, true, 3000,
     "Résultat Calorique - Tracé"},
    {TestType::Spontaneous, "spo", ".SPO", 'N', "SPONTANOUS", 64, false, true, 3000,
     "Résultats spontané - Tracé"},
    {TestType::Pendular, "rot", ".ROT", 'R', "PENDULAR", 32, true, true, 2400,
     "Résultats pendulaire/rotatoire - Tracé"},
    {TestType::Saccade, "sac", ".SAC", 'S', "SACCADE", 36, true, true, 3200,
     "Résultats saccade - Tracé"},
    {TestType::Pursuit, "pur", ".PUR", 'P', "PURSUIT", 28, false, true, 3000,
     "Résultats poursuite - Tracé"},
};

}  // namespace

const TestTypeInfo& Info(TestType type) {
    return kTypes[static_cast<int>(type)];
}

std::size_t EntrySize(TestType type) {
    return kTestHeaderSize + Info(type).blockSize;
}

std::string Extension(TestType type, FileKind kind) {
    const TestTypeInfo& t = Info(type);
    char second = 0;
    switch (kind) {
        case FileKind::Header:
            return t.header;
        case FileKind::Trace:
            second = 'D';
            break;
        case FileKind::Set:
            second = 'S';
            break;
        case FileKind::Events:
            second = 'E';
            break;
        case FileKind::ZonesRightH:
            second = 'Z';
            break;
        case FileKind::ZonesRightV:
            second = 'Y';
            break;
        case FileKind::ZonesLeftH:
            second = 'W';
            break;
        case FileKind::ZonesLeftV:
            second = 'V';
            break;
    }
    // The calibration type stores only its header, trace and set files.
    if (type == TestType::Calibration && second != 'D' && second != 'S') return {};
    return std::string{'.', t.letter, second};
}

std::optional<TestType> ParseTestType(std::string_view code) {
    for (const TestTypeInfo& t : kTypes)
        if (code == t.code) return t.type;
    return std::nullopt;
}

int SuffixIndex(char c) {
    if (c == '\0') return -1;
    const char* p = std::strchr(kSuffixChars, c);
    return p ? static_cast<int>(p - kSuffixChars) : -1;
}

}  // namespace zel::examination
