#include "examination/testdescriptor.h"

#include "core/uniquename.h"
#include "display/graph.h"
#include "patients/database.h"
#include "patients/lockedfile.h"
#include "platform/cp1252.h"
#include "platform/lebytes.h"
#include "platform/sync.h"

namespace zel::examination {

bool TestLocation::Valid() const {
    return core::IsValidUniqueName(unique);
}

TestLocation CurrentTestLocation() {
    return {patients::CurrentDatabase().directory, patients::CurrentPatient().record.Unique()};
}

TestLocation LocationInDatabase(const std::string& databasePath, const std::string& unique) {
    return {patients::SplitDatabasePath(databasePath).directory, unique};
}

TestDescriptor::TestDescriptor(TestType type, TestLocation where)
    : location(std::move(where)),
      frameEvent(platform::CreateNamedEvent("ONEMOREFRAME")),
      m_type(type) {}

TestDescriptor::~TestDescriptor() {
    if (recordingThread.joinable()) recordingThread.join();
}

std::string FieldText(const char* field, std::size_t size) {
    return platform::LoadCp1252Field(field, size);
}

void SetFieldText(char* field, std::size_t size, std::string_view utf8) {
    platform::StoreCp1252Field(utf8, field, size);
}

namespace {

std::string Fixed(float v, int decimals) {
    return display::FormatFixed(static_cast<double>(v), decimals);
}

// Code page 1252 letters to lower case, as the sequence names are stored.
void LowerCp1252(char* field, std::size_t size) {
    for (std::size_t i = 0; i < size && field[i]; ++i) {
        const auto c = static_cast<unsigned char>(field[i]);
        if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
            field[i] = static_cast<char>(c + 0x20);
    }
}

std::string OrientationText(std::uint32_t orientation) {
    return orientation == kOrientVertical ? "[Vert] " : "[Horiz] ";
}

}  // namespace

// --- Eye calibration -------------------------------------------------------------------------

CalibrationTest::CalibrationTest(TestLocation where)
    : TestDescriptor(TestType::Calibration, std::move(where)) {}

void CalibrationTest::WriteBlock(platform::LeWriter& w) const {
    w.U32(block.videoSaveTime).I32Array(block.box, 4).F32(block.period).F32(block.amplitude);
    w.I32(block.amplitudeUnits).I32(block.centreLevel).U32(block.unused);
    w.U32(block.calibrationType);
}

void CalibrationTest::ReadBlock(platform::LeReader& r) {
    block.videoSaveTime = r.U32();
    r.I32Array(block.box, 4);
    block.period = r.F32();
    block.amplitude = r.F32();
    block.amplitudeUnits = r.I32();
    block.centreLevel = r.I32();
    block.unused = r.U32();
    block.calibrationType = r.U32();
}

float CalibrationTest::Factor() const {
    // A calibration without amplitude gives no factor rather than an infinite one.
    if (block.amplitudeUnits == 0) return 0.0f;
    return block.amplitude / static_cast<float>(block.amplitudeUnits);
}

std::string CalibrationTest::Summary() const {
    if (block.calibrationType == 2) return "[Normal] ";
    if (block.calibrationType == 3) return "[Par le centre] ";
    return {};
}

std::vector<BlockField> CalibrationTest::BlockFields() const {
    const CalibrationBlock& b = block;
    return {{"videoSaveTime", b.videoSaveTime},
            {"boxLeft", b.box[0]},
            {"boxTop", b.box[1]},
            {"boxRight", b.box[2]},
            {"boxBottom", b.box[3]},
            {"period", static_cast<double>(b.period)},
            {"amplitude", static_cast<double>(b.amplitude)},
            {"amplitudeUnits", b.amplitudeUnits},
            {"centreLevel", b.centreLevel},
            {"calibrationType", b.calibrationType},
            {"factor", static_cast<double>(Factor())}};
}

// --- Caloric ---------------------------------------------------------------------------------

CaloricTest::CaloricTest(TestLocation where)
    : TestDescriptor(TestType::Caloric, std::move(where)) {}

void CaloricTest::WriteBlock(platform::LeWriter& w) const {
    w.U32(block.irrigator).Bytes(block.sequence, sizeof block.sequence).U32(block.temperature);
    w.U32(block.irrigation);
}

void CaloricTest::ReadBlock(platform::LeReader& r) {
    block.irrigator = r.U32();
    r.Bytes(block.sequence, sizeof block.sequence);
    block.temperature = r.U32();
    block.irrigation = r.U32();
}

void CaloricTest::PrepareForSave() {
    LowerCp1252(block.sequence, sizeof block.sequence);
}

std::string CaloricTest::Summary() const {
    std::string s;
    switch (block.irrigation) {
        case kRightWarm:
            s += " [Droite Chaud] ";
            break;
        case kLeftWarm:
            s += " [Gauche Chaud] ";
            break;
        case kRightCold:
            s += " [Droite Froid] ";
            break;
        case kLeftCold:
            s += " [Gauche Froid] ";
            break;
        default:
            break;
    }
    s += " [" + std::to_string(block.temperature) + "°] ";
    if (block.irrigator == kWater) s += " [Eau] ";
    if (block.irrigator == kAir) s += " [Air] ";
    if (block.irrigator == kGas) s += " [Gaz] ";
    s += " [Séq: " + FieldText(block.sequence, sizeof block.sequence) + "] ";
    return s;
}

std::vector<BlockField> CaloricTest::BlockFields() const {
    return {{"irrigator", block.irrigator},
            {"sequence", FieldText(block.sequence, sizeof block.sequence)},
            {"temperature", block.temperature},
            {"irrigation", block.irrigation}};
}

// --- Spontaneous -----------------------------------------------------------------------------

SpontaneousTest::SpontaneousTest(TestLocation where)
    : TestDescriptor(TestType::Spontaneous, std::move(where)) {}

void SpontaneousTest::WriteBlock(platform::LeWriter& w) const {
    w.F32(block.amplitude).F32(block.frequency).F32(block.velocity).I32(block.beatCount);
    w.U32(block.resultState).U32(block.noResults).Bytes(block.position, sizeof block.position);
}

void SpontaneousTest::ReadBlock(platform::LeReader& r) {
    block.amplitude = r.F32();
    block.frequency = r.F32();
    block.velocity = r.F32();
    block.beatCount = r.I32();
    block.resultState = r.U32();
    block.noResults = r.U32();
    r.Bytes(block.position, sizeof block.position);
}

std::string SpontaneousTest::Summary() const {
    std::string s = "[" + FieldText(block.position, sizeof block.position) + "] ";
    if (block.noResults) return s;
    if (block.resultState == 1)
        s += "[A: " + Fixed(block.amplitude, 1) + "] [F: " + Fixed(block.frequency, 1) +
             "] [V: " + Fixed(block.velocity, 1) + "]";
    else
        s += "[Pas calculé]";
    return s;
}

std::vector<BlockField> SpontaneousTest::BlockFields() const {
    return {{"amplitude", static_cast<double>(block.amplitude)},
            {"frequency", static_cast<double>(block.frequency)},
            {"velocity", static_cast<double>(block.velocity)},
            {"beatCount", block.beatCount},
            {"resultState", block.resultState},
            {"noResults", block.noResults},
            {"position", FieldText(block.position, sizeof block.position)}};
}

// --- Rotatory / pendular ---------------------------------------------------------------------

PendularTest::PendularTest(TestLocation where)
    : TestDescriptor(TestType::Pendular, std::move(where)) {}

void PendularTest::WriteBlock(platform::LeWriter& w) const {
    w.Bytes(block.testType, sizeof block.testType).I32(block.chairRecorded);
}

void PendularTest::ReadBlock(platform::LeReader& r) {
    r.Bytes(block.testType, sizeof block.testType);
    block.chairRecorded = r.I32();
}

std::string PendularTest::Summary() const {
    return " [" + FieldText(block.testType, sizeof block.testType) + "] " +
           (block.chairRecorded ? "[Mvt enreg.] " : "[Mvt non-enreg.] ");
}

std::vector<BlockField> PendularTest::BlockFields() const {
    return {{"testType", FieldText(block.testType, sizeof block.testType)},
            {"chairRecorded", block.chairRecorded}};
}

// --- Saccade ---------------------------------------------------------------------------------

SaccadeTest::SaccadeTest(TestLocation where)
    : TestDescriptor(TestType::Saccade, std::move(where)) {}

void SaccadeTest::WriteBlock(platform::LeWriter& w) const {
    w.I32(block.orientation).I32(block.reserved).Bytes(block.sequence, sizeof block.sequence);
}

void SaccadeTest::ReadBlock(platform::LeReader& r) {
    block.orientation = r.I32();
    block.reserved = r.I32();
    r.Bytes(block.sequence, sizeof block.sequence);
}

std::string SaccadeTest::Summary() const {
    char sequence[sizeof block.sequence];
    std::memcpy(sequence, block.sequence, sizeof sequence);
    LowerCp1252(sequence, sizeof sequence);
    return std::string(block.orientation == kOrientVertical ? " [Vert] [" : " [Horiz] [") +
           FieldText(sequence, sizeof sequence) + "]";
}

std::vector<BlockField> SaccadeTest::BlockFields() const {
    return {{"orientation", block.orientation},
            {"sequence", FieldText(block.sequence, sizeof block.sequence)}};
}

// --- Pursuit ---------------------------------------------------------------------------------

PursuitTest::PursuitTest(TestLocation where)
    : TestDescriptor(TestType::Pursuit, std::move(where)) {}

void PursuitTest::WriteBlock(platform::LeWriter& w) const {
    w.F32(block.amplitude).F32(block.period).F32(block.measuredPeriod).U32(block.orientation);
    w.I32(block.firstTop).U32(block.movement).U32(block.topSide);
}

void PursuitTest::ReadBlock(platform::LeReader& r) {
    block.amplitude = r.F32();
    block.period = r.F32();
    block.measuredPeriod = r.F32();
    block.orientation = r.U32();
    block.firstTop = r.I32();
    block.movement = r.U32();
    block.topSide = r.U32();
}

std::string PursuitTest::Summary() const {
    std::string s = " " + OrientationText(block.orientation);
    if (block.movement == kSine) s += "[Sinusoïdale] ";
    if (block.movement == kLinear) s += "[Linéaire] ";
    if (block.movement == kSawtooth) s += "[Dents de scie] ";
    return s + "[A: " + Fixed(block.amplitude, 1) + "] [P: " + Fixed(block.measuredPeriod, 2) + "]";
}

std::vector<BlockField> PursuitTest::BlockFields() const {
    return {{"amplitude", static_cast<double>(block.amplitude)},
            {"period", static_cast<double>(block.period)},
            {"measuredPeriod", static_cast<double>(block.measuredPeriod)},
            {"orientation", block.orientation},
            {"firstTop", block.firstTop},
            {"movement", block.movement},
            {"topSide", block.topSide}};
}

std::unique_ptr<TestDescriptor> CreateTestDescriptor(TestType type, TestLocation where) {
    switch (type) {
        case TestType::Calibration:
            return std::make_unique<CalibrationTest>(std::move(where));
        case TestType::Caloric:
            return std::make_unique<CaloricTest>(std::move(where));
        case TestType::Spontaneous:
            return std::make_unique<SpontaneousTest>(std::move(where));
        case TestType::Pendular:
            return std::make_unique<PendularTest>(std::move(where));
        case TestType::Saccade:
            return std::make_unique<SaccadeTest>(std::move(where));
        case TestType::Pursuit:
            return std::make_unique<PursuitTest>(std::move(where));
    }
    return nullptr;
}

}  // namespace zel::examination
