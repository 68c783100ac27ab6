#pragma once
// The in-memory description of one test of one examination type: one class per type over a
// common base, each with its parameter block laid out as in the header file.

#include "examination/testheader.h"
#include "examination/testtypes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <variant>
#include <vector>

namespace zel::platform {
class AutoResetEvent;
class LeReader;
class LeWriter;
}  // namespace zel::platform
namespace zel::patients {
class LockedFile;
}

namespace zel::examination {

// Where a patient's test files are: the database directory and the patient's unique name.
struct TestLocation {
    std::string directory;  // "" is the current directory
    std::string unique;
    // Only a well-formed unique name becomes part of a path.
    bool Valid() const;
};
// The current database's directory and the open patient.
TestLocation CurrentTestLocation();
// The directory of a database file (path of its .bdm) and a patient of it.
TestLocation LocationInDatabase(const std::string& databasePath, const std::string& unique);

// One named value of a parameter block, for listings and the command line.
struct BlockField {
    std::string name;
    std::variant<std::int64_t, double, std::string> value;
};

// The commands the recording's tool bar sends; set just before a recording starts.
struct RecordingCommands {
    std::uint32_t record = 0;
    std::uint32_t stop = 0;
    std::uint32_t third = 0;  // the third tool-bar command (upper rejection)
    std::uint32_t noteMark = 0;
};

class TestDescriptor {
public:
    virtual ~TestDescriptor();
    TestDescriptor(const TestDescriptor&) = delete;
    TestDescriptor& operator=(const TestDescriptor&) = delete;

    TestType Type() const { return m_type; }
    std::string Extension(FileKind kind) const { return examination::Extension(m_type, kind); }
    const char* Section() const { return Info(m_type).section; }
    std::size_t BlockSize() const { return Info(m_type).blockSize; }
    std::size_t EntrySize() const { return kTestHeaderSize + BlockSize(); }

    // The parameter block, exactly BlockSize() bytes, as in the file.
    virtual void WriteBlock(platform::LeWriter& w) const = 0;
    virtual void ReadBlock(platform::LeReader& r) = 0;
    // What listings show after the test description: the examination's own summary.
    virtual std::string Summary() const = 0;
    virtual std::vector<BlockField> BlockFields() const = 0;
    // The type's preparation of its block just before the header entry is written.
    virtual void PrepareForSave() {}

    TestLocation location;
    RecordingCommands commands;
    // "ONEMOREFRAME", opened at construction; the acquisition creates and signals it.
    std::shared_ptr<platform::AutoResetEvent> frameEvent;
    // Joined at destruction: whoever starts it stops it before the descriptor goes.
    std::thread recordingThread;
    int calibrationDevice = 1;      // 1 to 4
    std::int64_t entryOffset = -1;  // byte offset of this test's entry, -1 when unknown
    TestHeader header;

protected:
    TestDescriptor(TestType type, TestLocation where);

private:
    friend struct TestFileAccess;
    TestType m_type;
    // List reading: the entries read when the list was opened, and the next one to give.
    std::string m_listBytes;
    std::size_t m_listCount = 0;
    std::size_t m_listIndex = 0;
    bool m_listOpen = false;
    // The header file, locked from the suffix allocation to the header append.
    std::unique_ptr<patients::LockedFile> m_saveLock;
};

// Parameter blocks. Texts are code page 1252 in their fields; the accessors speak UTF-8.
enum Irrigator : std::uint32_t { kWater = 0, kAir = 1, kGas = 2 };
enum Irrigation : std::uint32_t { kRightWarm = 3, kLeftWarm = 4, kRightCold = 5, kLeftCold = 6 };
enum Orientation : std::uint32_t { kOrientHorizontal = 0, kOrientVertical = 1 };
enum PursuitMovement : std::uint32_t { kSine = 2, kLinear = 3, kSawtooth = 4 };

struct CalibrationBlock {             // 44 bytes
    std::uint32_t videoSaveTime = 0;  // save time of the video settings in force
    std::int32_t box[4] = {};         // their box: left, top, right, bottom
    float period = 0.0f;              // target period, seconds
    float amplitude = 0.0f;           // distance between the two targets, degrees
    std::int32_t amplitudeUnits = 0;  // |level 1 - level 2|, tracker units
    std::int32_t centreLevel = 0;     // (level 1 + level 2) / 2
    std::uint32_t unused = 0;
    std::uint32_t calibrationType = 0;  // 2 "Normal", 3 "Par le centre"
};

struct CaloricBlock {  // 40 bytes
    std::uint32_t irrigator = kWater;
    char sequence[28] = {};
    std::uint32_t temperature = 0;  // degrees Celsius
    std::uint32_t irrigation = 0;
};

struct SpontaneousBlock {  // 64 bytes
    float amplitude = 0.0f;
    float frequency = 0.0f;
    float velocity = 0.0f;
    std::int32_t beatCount = 0;
    std::uint32_t resultState = 0;  // 1: results stored
    std::uint32_t noResults = 0;    // 1: the position name holds no "*"
    char position[40] = {};
};

struct PendularBlock {  // 32 bytes
    char testType[28] = {};
    std::int32_t chairRecorded = 0;
};

struct SaccadeBlock {  // 36 bytes
    std::int32_t orientation = kOrientHorizontal;
    std::int32_t reserved = 0;
    char sequence[28] = {};
};

struct PursuitBlock {             // 28 bytes
    float amplitude = 0.0f;       // degrees
    float period = 0.0f;          // seconds
    float measuredPeriod = 0.0f;  // seconds
    std::uint32_t orientation = kOrientHorizontal;
    std::int32_t firstTop = 0;  // sample index of the first stimulator top, 0 when none
    std::uint32_t movement = kSine;
    std::uint32_t topSide = 2;  // 1 left, 2 right
};

// UTF-8 views of a block's text field, and the setter that cuts it to the field.
std::string FieldText(const char* field, std::size_t size);
void SetFieldText(char* field, std::size_t size, std::string_view utf8);

class CalibrationTest : public TestDescriptor {
public:
    explicit CalibrationTest(TestLocation where = CurrentTestLocation());
    void WriteBlock(platform::LeWriter& w) const override;
    void ReadBlock(platform::LeReader& r) override;
    std::string Summary() const override;
    std::vector<BlockField> BlockFields() const override;
    // The factor later tests copy into their header: amplitude / amplitude in units.
    float Factor() const;

    CalibrationBlock block;
    // Kept in memory only, between the header and the block.
    std::int32_t device = 1;
    std::int32_t level1 = 0;
    std::int32_t level2 = 0;
};

class CaloricTest : public TestDescriptor {
public:
    explicit CaloricTest(TestLocation where = CurrentTestLocation());
    void WriteBlock(platform::LeWriter& w) const override;
    void ReadBlock(platform::LeReader& r) override;
    std::string Summary() const override;
    std::vector<BlockField> BlockFields() const override;
    void PrepareForSave() override;  // the sequence name in lower case

    CaloricBlock block;
};

class SpontaneousTest : public TestDescriptor {
public:
    explicit SpontaneousTest(TestLocation where = CurrentTestLocation());
    void WriteBlock(platform::LeWriter& w) const override;
    void ReadBlock(platform::LeReader& r) override;
    std::string Summary() const override;
    std::vector<BlockField> BlockFields() const override;

    SpontaneousBlock block;
};

class PendularTest : public TestDescriptor {
public:
    explicit PendularTest(TestLocation where = CurrentTestLocation());
    void WriteBlock(platform::LeWriter& w) const override;
    void ReadBlock(platform::LeReader& r) override;
    std::string Summary() const override;
    std::vector<BlockField> BlockFields() const override;

    PendularBlock block;
};

class SaccadeTest : public TestDescriptor {
public:
    explicit SaccadeTest(TestLocation where = CurrentTestLocation());
    void WriteBlock(platform::LeWriter& w) const override;
    void ReadBlock(platform::LeReader& r) override;
    std::string Summary() const override;
    std::vector<BlockField> BlockFields() const override;

    SaccadeBlock block;
};

class PursuitTest : public TestDescriptor {
public:
    explicit PursuitTest(TestLocation where = CurrentTestLocation());
    void WriteBlock(platform::LeWriter& w) const override;
    void ReadBlock(platform::LeReader& r) override;
    std::string Summary() const override;
    std::vector<BlockField> BlockFields() const override;

    PursuitBlock block;
};

std::unique_ptr<TestDescriptor> CreateTestDescriptor(TestType type,
                                                     TestLocation where = CurrentTestLocation());

}  // namespace zel::examination
