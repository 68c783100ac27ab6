#include "fixture.h"

#include "examination/zonefile.h"
#include "platform/lebytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zel::examination {
namespace {

using testing::ExaminationTest;
using testing::kMonday12March2001Noon;
using testing::kUnique;

std::string Hex(const std::string& bytes) {
    static const char* d = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) out += {d[c >> 4], d[c & 15]};
    return out;
}

struct TypeCase {
    TestType type;
    const char* header;
    const char* others;  // set, trace, events, zones RH, RV, LH, LV, blank for none
    const char* section;
    std::size_t entrySize;
};

class TypeTable : public ::testing::TestWithParam<TypeCase> {};

TEST_P(TypeTable, NamesItsFilesAndSizesItsEntries) {
    const TypeCase& c = GetParam();
    EXPECT_EQ(Extension(c.type, FileKind::Header), c.header);
    std::string others;
    for (FileKind k : {FileKind::Set, FileKind::Trace, FileKind::Events, FileKind::ZonesRightH,
                       FileKind::ZonesRightV, FileKind::ZonesLeftH, FileKind::ZonesLeftV}) {
        const std::string e = Extension(c.type, k);
        others += (e.empty() ? "-" : e) + " ";
    }
    EXPECT_EQ(others, c.others);
    EXPECT_STREQ(Info(c.type).section, c.section);
    EXPECT_EQ(EntrySize(c.type), c.entrySize);
    EXPECT_EQ(ParseTestType(Info(c.type).code), c.type);
}

INSTANTIATE_TEST_SUITE_P(
    Types, TypeTable,
    ::testing::Values(
        TypeCase{TestType::Calibration, ".CAB", ".BS .BD - - - - - ", "CALIBRATION", 92},
        TypeCase{TestType::Caloric, ".CAL", ".CS .CD .CE .CZ .CY .CW .CV ", "CALORIC", 88},
        TypeCase{TestType::Spontaneous, ".SPO", ".NS .ND .NE .NZ .NY .NW .NV ", "SPONTANOUS", 112},
        TypeCase{TestType::Pendular, ".ROT", ".RS .RD .RE .RZ .RY .RW .RV ", "PENDULAR", 80},
        TypeCase{TestType::Saccade, ".SAC", ".SS .SD .SE .SZ .SY .SW .SV ", "SACCADE", 84},
        TypeCase{TestType::Pursuit, ".PUR", ".PS .PD .PE .PZ .PY .PW .PV ", "PURSUIT", 76}));

// Each block filled with telling values encodes as the file holds it, and reads back.
struct BlockCase {
    TestType type;
    const char* hex;
};

void Fill(TestDescriptor& d) {
    if (auto* t = dynamic_cast<CalibrationTest*>(&d)) {
        t->block = {0x11223344, {-1, 2, 300, 400}, 2.5f, 30.0f, 1600, 1600, 0, 3};
    } else if (auto* t = dynamic_cast<CaloricTest*>(&d)) {
        t->block.irrigator = kAir;
        SetFieldText(t->block.sequence, sizeof t->block.sequence, "seq a");
        t->block.temperature = 44;
        t->block.irrigation = kRightCold;
    } else if (auto* t = dynamic_cast<SpontaneousTest*>(&d)) {
        t->block = {1.5f, 12.25f, -3.75f, 10, 1, 0, {}};
        SetFieldText(t->block.position, sizeof t->block.position, "Spontané *");
    } else if (auto* t = dynamic_cast<PendularTest*>(&d)) {
        SetFieldText(t->block.testType, sizeof t->block.testType, "pendulaire 0.05");
        t->block.chairRecorded = 1;
    } else if (auto* t = dynamic_cast<SaccadeTest*>(&d)) {
        t->block.orientation = kOrientVertical;
        SetFieldText(t->block.sequence, sizeof t->block.sequence, "sac1");
    } else if (auto* t = dynamic_cast<PursuitTest*>(&d)) {
        t->block = {32.0f, 2.5f, 2.48f, kOrientVertical, 123, kLinear, 1};
    }
}

class BlockBytes : public ::testing::TestWithParam<BlockCase> {};

TEST_P(BlockBytes, AreLaidOutAsInTheFile) {
    auto d = CreateTestDescriptor(GetParam().type, {"", kUnique});
    Fill(*d);
    platform::LeWriter w;
    d->WriteBlock(w);
    EXPECT_EQ(w.Size(), d->BlockSize());
    EXPECT_EQ(Hex(w.Data()), GetParam().hex);
    auto back = CreateTestDescriptor(GetParam().type, {"", kUnique});
    platform::LeReader r(w.Data());
    back->ReadBlock(r);
    EXPECT_TRUE(r.Ok());
    EXPECT_EQ(r.Remaining(), 0u);
    platform::LeWriter again;
    back->WriteBlock(again);
    EXPECT_EQ(again.Data(), w.Data());
}

INSTANTIATE_TEST_SUITE_P(
    Types, BlockBytes,
    ::testing::Values(
        BlockCase{TestType::Calibration,
                  "44332211ffffffff020000002c01000090010000000020400000f041400600004006000000000000"
                  "03000000"},
        BlockCase{
            TestType::Caloric,
            "01000000736571206100000000000000000000000000000000000000000000002c00000005000000"},
        BlockCase{
            TestType::Spontaneous,
            "0000c03f00004441000070c00a000000010000000000000053706f6e74616ee9202a00000000000000"
            "0000000000000000000000000000000000000000000000"},
        BlockCase{TestType::Pendular,
                  "70656e64756c6169726520302e30350000000000000000000000000001000000"},
        BlockCase{TestType::Saccade,
                  "010000000000000073616331000000000000000000000000000000000000000000000000"},
        BlockCase{TestType::Pursuit, "000000420000204052b81e40010000007b0000000300000001000000"}));

// The bytes of header entries written by earlier versions.
TEST(TestHeaderLayout, EncodesAsStoredFilesHoldThem) {
    TestHeader h;
    h.sampleCount = 0x01020304;
    h.signalFlags = 0x0B;
    h.systemType = 2;
    h.SetSuffix('Z');
    h.calibLeftH[0] = '1';
    h.calibRightH[0] = '2';
    h.calibLeftV[0] = '3';
    h.calibRightV[0] = '7';
    h.factorLeftH = 0.25f;
    h.factorLeftV = -1.5f;
    h.factorRightH = 0.01875f;
    h.factorRightV = 3.0e-3f;
    h.saveTime = kMonday12March2001Noon;
    unsigned char bytes[kTestHeaderSize];
    EncodeTestHeader(h, bytes);
    EXPECT_EQ(Hex(std::string(reinterpret_cast<char*>(bytes), sizeof bytes)),
              "040302010b000000020000005a0000003200000031003200330037000000803e0000c0bf9a99993ca69"
              "b443b40baac3a");
    unsigned char again[kTestHeaderSize];
    EncodeTestHeader(DecodeTestHeader(bytes), again);
    EXPECT_EQ(std::memcmp(bytes, again, sizeof bytes), 0);
}

TEST(TestHeaderLayout, ConstructionSetsTheRateAndNoCalibration) {
    CaloricTest d({"", kUnique});
    EXPECT_EQ(d.header.samplingRate, 50u);
    EXPECT_EQ(d.header.factorRightH, 0.0f);
    EXPECT_EQ(d.header.calibLeftV[0], 0);
    EXPECT_EQ(d.entryOffset, -1);
    EXPECT_STREQ(d.Section(), "CALORIC");
    EXPECT_NE(d.frameEvent, nullptr);
}

TEST(TestFileNames, BuiltFromDirectoryUniqueNameExtensionAndSuffix) {
    CaloricTest d({"/db", kUnique});
    EXPECT_EQ(TestFilePath(d, FileKind::Header), "/db/KQWMRTZBALXHPEN.CAL");
    EXPECT_EQ(TestFilePath(d, FileKind::Set), "/db/KQWMRTZBALXHPEN.CS");
    EXPECT_EQ(TestFilePath(d, FileKind::Trace, '3'), "/db/KQWMRTZBALXHPEN.CD3");
    EXPECT_EQ(TestFilePath(d, FileKind::Events, '3'), "/db/KQWMRTZBALXHPEN.CE3");
    EXPECT_EQ(TestFilePath(d, FileKind::ZonesRightH, '3'), "/db/KQWMRTZBALXHPEN.CZ3");
    EXPECT_EQ(TestFilePath({"/db/", kUnique}, ".CAL"), "/db/KQWMRTZBALXHPEN.CAL");
    // Nothing that is not a unique name or a suffix becomes part of a path.
    EXPECT_EQ(TestFilePath({"/db/", "../../etc/passwd"}, ".CAL"), "");
    EXPECT_EQ(TestFilePath({"/db/", kUnique}, ".CD", '/'), "");
    EXPECT_EQ(TestFilePath(CalibrationTest({"/db", kUnique}), FileKind::Events, '0'), "");
}

class TestFiles : public ExaminationTest {};

TEST_F(TestFiles, SuffixesRunFromZeroToZThenTheTypeIsFull) {
    std::string suffixes;
    for (int i = 0; i < kSuffixCount; ++i) {
        CaloricTest d(m_where);
        ASSERT_EQ(Save(d, 10), TestFileStatus::Ok);
        suffixes += d.header.SuffixChar();
        if (i == 0) {
            EXPECT_EQ(Bytes(".CS"), "@123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ");
        }
    }
    EXPECT_EQ(suffixes, kSuffixChars);
    EXPECT_EQ(Bytes(".CS"), std::string(36, '@'));
    const std::string header = Bytes(".CAL");
    EXPECT_EQ(header.size(), 36u * 88);

    CaloricTest full(m_where);
    EXPECT_EQ(Save(full, 10), TestFileStatus::Full);
    EXPECT_EQ(Reports(), std::vector<std::string>{"SYS.SET.MAX.000"});
    EXPECT_EQ(m_reports.Reports()[0].severity, core::kCritical);
    EXPECT_EQ(Bytes(".CAL"), header);
}

TEST_F(TestFiles, ARecordingWithoutSamplesSavesNothing) {
    SaccadeTest d(m_where);
    EXPECT_EQ(Save(d, 0), TestFileStatus::Ok);
    EXPECT_FALSE(Exists(".SS"));
    EXPECT_FALSE(Exists(".SAC"));
    EXPECT_EQ(d.header.SuffixChar(), '\0');
}

TEST_F(TestFiles, AHeaderFileOf200BytesListsTwoTestsAndTheNextOneOverwritesItsTail) {
    for (int i = 0; i < 2; ++i) {
        CaloricTest d(m_where);
        ASSERT_EQ(Save(d, 100), TestFileStatus::Ok);
    }
    m_dir.Write(Name(".CAL"), Bytes(".CAL") + std::string(24, 'x'));
    ASSERT_EQ(Bytes(".CAL").size(), 200u);
    CaloricTest list(m_where);
    ASSERT_EQ(OpenTestList(list), TestFileStatus::Ok);
    EXPECT_EQ(TestListCount(list), 2u);
    std::string seen;
    while (NextTest(list)) seen += list.header.SuffixChar();
    EXPECT_EQ(seen, "01");
    EXPECT_FALSE(NextTest(list));

    CaloricTest third(m_where);
    ASSERT_EQ(Save(third, 100), TestFileStatus::Ok);
    EXPECT_EQ(third.entryOffset, 176);
    EXPECT_EQ(Bytes(".CAL").size(), 264u);
    EXPECT_EQ(ListTests(TestType::Caloric, m_where).size(), 3u);
}

TEST_F(TestFiles, ListedTestsCarryTheirHeaderAndBlock) {
    SpontaneousTest d(m_where);
    d.block.noResults = 1;
    SetFieldText(d.block.position, sizeof d.block.position, "Assis");
    d.header.systemType = kHelmet;
    ASSERT_EQ(Save(d, 250, kLeftEye | kVertical, 1000), TestFileStatus::Ok);
    auto tests = ListTests(TestType::Spontaneous, m_where);
    ASSERT_EQ(tests.size(), 1u);
    const auto& t = dynamic_cast<const SpontaneousTest&>(*tests[0]);
    EXPECT_EQ(t.header.sampleCount, 250u);
    EXPECT_EQ(t.header.signalFlags, kLeftEye | kVertical);
    EXPECT_EQ(t.header.systemType, kHelmet);
    EXPECT_EQ(t.header.saveTime, 1000u);
    EXPECT_EQ(t.header.SuffixChar(), '0');
    EXPECT_EQ(t.entryOffset, 0);
    EXPECT_EQ(FieldText(t.block.position, sizeof t.block.position), "Assis");
    // A missing header file lists nothing.
    EXPECT_TRUE(ListTests(TestType::Pursuit, m_where).empty());
}

TEST_F(TestFiles, ALeftEyeRecordingIsReadThroughEitherEyesBuffers) {
    PursuitTest d(m_where);
    ASSERT_EQ(Save(d, 50, kLeftEye | kHorizontal), TestFileStatus::Ok);
    const std::string bytes = Bytes(".PD0");
    platform::LeReader file(bytes);
    ASSERT_EQ(file.Size(), 200u);
    std::vector<std::int16_t> raw(100);
    file.I16Array(raw.data(), 100);
    EXPECT_EQ(raw[0], 1000);   // the first eye's horizontal at 0
    EXPECT_EQ(raw[50], 2000);  // its vertical at 2n

    std::vector<std::int16_t> lh(50), lv(50), rh(50, 7);
    ASSERT_TRUE(ReadTrace(d, nullptr, nullptr, lh.data(), lv.data()));
    EXPECT_EQ(lh, Ramp(50, 1000));
    EXPECT_EQ(lv, Ramp(50, 2000));
    ASSERT_TRUE(ReadTrace(d, rh.data(), nullptr, nullptr, nullptr));
    EXPECT_EQ(rh, Ramp(50, 1000));
}

TEST_F(TestFiles, BothEyesStoreFourArrays) {
    CaloricTest d(m_where);
    ASSERT_EQ(Save(d, 30, kLeftEye | kRightEye | kHorizontal | kVertical), TestFileStatus::Ok);
    EXPECT_EQ(Bytes(".CD0").size(), 240u);
    TraceData t;
    ASSERT_TRUE(LoadTrace(d, t));
    EXPECT_EQ(t.rightH, Ramp(30, 1000));
    EXPECT_EQ(t.rightV, Ramp(30, 2000));
    EXPECT_EQ(t.leftH, Ramp(30, 3000));
    EXPECT_EQ(t.leftV, Ramp(30, 4000));
}

TEST_F(TestFiles, ATraceShorterThanItsCountReadsZerosForTheMissingSamples) {
    CaloricTest d(m_where);
    ASSERT_EQ(Save(d, 40, kLeftEye | kRightEye | kHorizontal), TestFileStatus::Ok);
    m_dir.Write(Name(".CD0"), Bytes(".CD0").substr(0, 2 * 40 + 2 * 10 + 1));  // cut, odd size
    TraceData t;
    ASSERT_TRUE(LoadTrace(d, t));
    EXPECT_EQ(t.rightH, Ramp(40, 1000));
    EXPECT_EQ(std::vector<std::int16_t>(t.rightV.begin(), t.rightV.begin() + 10), Ramp(10, 2000));
    EXPECT_EQ(std::count(t.rightV.begin() + 10, t.rightV.end(), 0), 30);
    EXPECT_EQ(std::count(t.leftH.begin(), t.leftH.end(), 0), 40);
    // A damaged count is refused rather than allocated.
    d.header.sampleCount = kMaxTraceSamples + 1;
    EXPECT_FALSE(LoadTrace(d, t));
}

// A FIFO or a directory in place of a trace or a zone file is read as missing, never waited on.
TEST_F(TestFiles, FilesThatAreNotRegularReadAsMissing) {
    CaloricTest d(m_where);
    ASSERT_EQ(Save(d, 20), TestFileStatus::Ok);
    std::filesystem::remove(m_dir.File(Name(".CD0")));
    ASSERT_EQ(::mkfifo(m_dir.File(Name(".CD0")).c_str(), 0644), 0);
    std::filesystem::create_directory(m_dir.File(Name(".CZ0")));
    TraceData t;
    EXPECT_FALSE(LoadTrace(d, t));
    EXPECT_EQ(t.rightH, std::vector<std::int16_t>(20, 0));
    ZoneList z;
    ReadZoneFile(z, m_where, ".CZ", '0');
    EXPECT_EQ(z.count, 0);
}

TEST_F(TestFiles, FindBySuffixKeepsTheEntryAndItsOffset) {
    for (std::uint32_t n : {10u, 20u, 30u}) {
        SaccadeTest d(m_where);
        ASSERT_EQ(Save(d, n), TestFileStatus::Ok);
    }
    SaccadeTest d(m_where);
    ASSERT_EQ(FindTestBySuffix(d, '2'), TestFileStatus::Ok);
    EXPECT_EQ(d.header.sampleCount, 30u);
    EXPECT_EQ(d.entryOffset, 2 * 84);
    EXPECT_TRUE(Reports().empty());

    EXPECT_EQ(FindTestBySuffix(d, '7'), TestFileStatus::NotFound);
    EXPECT_EQ(Reports(), std::vector<std::string>{"SYS.TST.REA.000"});
    EXPECT_EQ(d.header.sampleCount, 30u);  // the entry found before stays

    m_reports.Clear();
    m_dir.Write(Name(".SAC"), Bytes(".SAC") + std::string(60, '\0'));  // a header, part of a block
    EXPECT_EQ(FindTestBySuffix(d, '7'), TestFileStatus::NotFound);
    EXPECT_EQ(Reports(), std::vector<std::string>{"SYS.TST.REA.001"});
}

TEST_F(TestFiles, RewriteChangesOnlyItsOwnEntry) {
    for (int i = 0; i < 3; ++i) {
        SpontaneousTest d(m_where);
        SetFieldText(d.block.position, sizeof d.block.position, "Spontané *");
        ASSERT_EQ(Save(d, 100), TestFileStatus::Ok);
    }
    const std::string before = Bytes(".SPO");
    SpontaneousTest d(m_where);
    ASSERT_EQ(FindTestBySuffix(d, '1'), TestFileStatus::Ok);
    d.block.velocity = 4.5f;
    d.block.resultState = 1;
    ASSERT_EQ(RewriteTestHeader(d), TestFileStatus::Ok);
    const std::string after = Bytes(".SPO");
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(after.substr(0, 112), before.substr(0, 112));
    EXPECT_EQ(after.substr(224), before.substr(224));
    EXPECT_NE(after.substr(112, 112), before.substr(112, 112));
    SpontaneousTest back(m_where);
    ASSERT_EQ(FindTestBySuffix(back, '1'), TestFileStatus::Ok);
    EXPECT_EQ(back.block.velocity, 4.5f);
}

TEST_F(TestFiles, RewriteOfAnEntryNeverFoundIsRefused) {
    SpontaneousTest saved(m_where);
    ASSERT_EQ(Save(saved, 100), TestFileStatus::Ok);
    const std::string before = Bytes(".SPO");
    SpontaneousTest d(m_where);
    d.header.SetSuffix('0');
    EXPECT_EQ(RewriteTestHeader(d), TestFileStatus::Failed);
    // Nor over another test's entry, nor past the end of the file.
    SpontaneousTest other(m_where);
    other.header.SetSuffix('5');
    other.entryOffset = 0;
    EXPECT_EQ(RewriteTestHeader(other), TestFileStatus::Failed);
    saved.entryOffset = 112;
    EXPECT_EQ(RewriteTestHeader(saved), TestFileStatus::Failed);
    EXPECT_EQ(Reports(), std::vector<std::string>(3, "SYS.TST.WRI.000"));
    EXPECT_EQ(Bytes(".SPO"), before);
}

TEST_F(TestFiles, ACaloricSaveStoresTheSequenceNameInLowerCase) {
    CaloricTest d(m_where);
    SetFieldText(d.block.sequence, sizeof d.block.sequence, "SEQ Été");
    ASSERT_EQ(Save(d, 10), TestFileStatus::Ok);
    auto tests = ListTests(TestType::Caloric, m_where);
    ASSERT_EQ(tests.size(), 1u);
    const auto& t = dynamic_cast<const CaloricTest&>(*tests[0]);
    EXPECT_EQ(FieldText(t.block.sequence, sizeof t.block.sequence), "seq été");
}

// A save cut off before its entry leaves an invisible test; the next save of the type takes
// its suffix again, and what it left is gone.
TEST_F(TestFiles, ASaveCutOffBeforeItsEntryIsTakenOverByTheNext) {
    CaloricTest first(m_where);
    ASSERT_EQ(Save(first, 10), TestFileStatus::Ok);
    CaloricTest cut(m_where);
    cut.header.sampleCount = 500;
    ASSERT_EQ(AllocateTestSuffix(cut), TestFileStatus::Ok);
    const auto big = Ramp(500, 9);
    ASSERT_TRUE(WriteTrace(cut, {big.data(), big.data(), nullptr, nullptr, 500}));
    m_dir.Write(Name(".CE1"), "stale events");
    m_dir.Write(Name(".CV1"), "stale zones");
    ReleaseSaveLock(cut);  // as the end of the process does
    EXPECT_EQ(ListTests(TestType::Caloric, m_where).size(), 1u);
    EXPECT_EQ(Bytes(".CS").substr(0, 3), "@@2");

    CaloricTest next(m_where);
    ASSERT_EQ(Save(next, 20), TestFileStatus::Ok);
    EXPECT_EQ(next.header.SuffixChar(), '1');
    EXPECT_EQ(Bytes(".CD1").size(), 80u);
    EXPECT_FALSE(Exists(".CE1"));
    EXPECT_FALSE(Exists(".CV1"));
    EXPECT_EQ(ListTests(TestType::Caloric, m_where).size(), 2u);
}

// The eye video written while recording becomes the test's file at the save, named like the
// patient's other files; a save cut off before its entry leaves no video the next one keeps.
TEST_F(TestFiles, TheRecordingsEyeVideoBecomesTheTestsFileAtTheSave) {
    CaloricTest d(m_where);
    const std::string pending = PendingTestVideoPath(d);
    ASSERT_EQ(pending.rfind(m_dir.Path() + "/" + kUnique + ".CD.recording", 0), 0u) << pending;
    m_dir.Write(pending.substr(pending.rfind('/') + 1), "video");
    ASSERT_EQ(Save(d, 10, kRightEye | kHorizontal, kMonday12March2001Noon,
                   [&](const TestDescriptor& saved) { return StoreTestVideo(saved, pending); }),
              TestFileStatus::Ok);
    EXPECT_EQ(TestVideoPath(d, '0'), m_dir.File(Name(".CD0.mkv")));
    EXPECT_EQ(Bytes(".CD0.mkv"), "video");
    EXPECT_FALSE(std::ifstream(pending).good());
    // Eye video off: nothing to move is no failure.
    CaloricTest without(m_where);
    EXPECT_EQ(Save(without, 10, kRightEye | kHorizontal, kMonday12March2001Noon,
                   [&](const TestDescriptor& saved) { return StoreTestVideo(saved, pending); }),
              TestFileStatus::Ok);
    EXPECT_FALSE(Exists(".CD1.mkv"));

    CaloricTest cut(m_where);
    cut.header.sampleCount = 5;
    ASSERT_EQ(AllocateTestSuffix(cut), TestFileStatus::Ok);
    m_dir.Write(Name(".CD2.mkv"), "stale video");
    ReleaseSaveLock(cut);
    CaloricTest next(m_where);
    ASSERT_EQ(Save(next, 10), TestFileStatus::Ok);
    EXPECT_EQ(next.header.SuffixChar(), '2');
    EXPECT_FALSE(Exists(".CD2.mkv"));
}

// A lost or damaged set file never gives away a suffix that has an entry.
TEST_F(TestFiles, ASuffixWithAnEntryIsNeverGivenAgain) {
    for (int i = 0; i < 2; ++i) {
        PendularTest d(m_where);
        ASSERT_EQ(Save(d, 10), TestFileStatus::Ok);
    }
    m_dir.Write(Name(".RS"), "0123");
    PendularTest d(m_where);
    ASSERT_EQ(Save(d, 10), TestFileStatus::Ok);
    EXPECT_EQ(d.header.SuffixChar(), '2');
    EXPECT_EQ(Bytes(".RS"), "@@@3456789ABCDEFGHIJKLMNOPQRSTUVWXYZ");
}

TEST_F(TestFiles, AHeaderFileHeldByAnotherWorkstationIsBusy) {
    patients::LockedFile other;
    ASSERT_EQ(other.Open(m_dir.File(Name(".SAC"))), patients::FileStatus::Ok);
    SaccadeTest d(m_where);
    EXPECT_EQ(Save(d, 10), TestFileStatus::Busy);
    EXPECT_EQ(OpenTestList(d), TestFileStatus::Busy);
    EXPECT_FALSE(Exists(".SS"));
    EXPECT_FALSE(Exists(".SD0"));
    other.Close();
    EXPECT_EQ(Save(d, 10), TestFileStatus::Ok);
}

TEST_F(TestFiles, AnInvalidUniqueNameTouchesNoFile) {
    CaloricTest d({m_dir.Path(), "../OTHER"});
    EXPECT_EQ(Save(d, 10), TestFileStatus::Failed);
    EXPECT_EQ(OpenTestList(d), TestFileStatus::Failed);
    EXPECT_FALSE(NextTest(d));
    EXPECT_TRUE(std::filesystem::is_empty(m_dir.Path()));
}

// Workstations saving at once on one database: every test gets its own suffix and entry.
TEST_F(TestFiles, ConcurrentSavesNeverShareASuffixNorLoseAnEntry) {
    constexpr int kProcesses = 4, kSaves = 6;
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            patients::LockWaitMs() = 20000;
            int failures = 0;
            for (int i = 0; i < kSaves; ++i) {
                CaloricTest d(m_where);
                if (Save(d, static_cast<std::uint32_t>(100 + p)) != TestFileStatus::Ok) ++failures;
            }
            ::_exit(failures);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    auto tests = ListTests(TestType::Caloric, m_where);
    ASSERT_EQ(tests.size(), std::size_t{kProcesses * kSaves});
    std::set<char> suffixes;
    for (const auto& t : tests) {
        suffixes.insert(t->header.SuffixChar());
        TraceData trace;
        ASSERT_TRUE(LoadTrace(*t, trace));
        EXPECT_EQ(trace.rightH, Ramp(t->header.sampleCount, 1000));
        EXPECT_EQ(Bytes(std::string(".CD") + t->header.SuffixChar()).size(),
                  4u * t->header.sampleCount);
    }
    EXPECT_EQ(suffixes.size(), tests.size());
}

struct SummaryCase {
    const char* name;
    std::function<void(TestDescriptor&)> fill;
    TestType type;
    const char* summary;
};

class Summaries : public ::testing::TestWithParam<SummaryCase> {};

TEST_P(Summaries, AreTheExaminationsOwnDescription) {
    auto d = CreateTestDescriptor(GetParam().type, {"", kUnique});
    GetParam().fill(*d);
    EXPECT_EQ(d->Summary(), GetParam().summary);
}

template <class T>
std::function<void(TestDescriptor&)> With(std::function<void(T&)> f) {
    return [f](TestDescriptor& d) { f(dynamic_cast<T&>(d)); };
}

INSTANTIATE_TEST_SUITE_P(
    Types, Summaries,
    ::testing::Values(
        SummaryCase{"Caloric", With<CaloricTest>([](CaloricTest& t) { Fill(t); }),
                    TestType::Caloric, " [Droite Froid]  [44°]  [Air]  [Séq: seq a] "},
        SummaryCase{"CaloricOtherIrrigation", With<CaloricTest>([](CaloricTest& t) {
                        t.block.irrigation = 9;
                        t.block.temperature = 30;
                    }),
                    TestType::Caloric, " [30°]  [Eau]  [Séq: ] "},
        SummaryCase{"SpontaneousStored", With<SpontaneousTest>([](SpontaneousTest& t) { Fill(t); }),
                    TestType::Spontaneous, "[Spontané *] [A: 1.5] [F: 12.2] [V: -3.8]"},
        SummaryCase{"SpontaneousNotComputed", With<SpontaneousTest>([](SpontaneousTest& t) {
                        SetFieldText(t.block.position, 40, "Couché *");
                    }),
                    TestType::Spontaneous, "[Couché *] [Pas calculé]"},
        SummaryCase{"SpontaneousWithoutResults", With<SpontaneousTest>([](SpontaneousTest& t) {
                        Fill(t);
                        SetFieldText(t.block.position, 40, "Assis");
                        t.block.noResults = 1;
                    }),
                    TestType::Spontaneous, "[Assis] "},
        SummaryCase{"Pendular", With<PendularTest>([](PendularTest& t) { Fill(t); }),
                    TestType::Pendular, " [pendulaire 0.05] [Mvt enreg.] "},
        SummaryCase{"PendularNoChair", With<PendularTest>([](PendularTest& t) {
                        SetFieldText(t.block.testType, 28, "-");
                    }),
                    TestType::Pendular, " [-] [Mvt non-enreg.] "},
        SummaryCase{"Saccade", With<SaccadeTest>([](SaccadeTest& t) {
                        SetFieldText(t.block.sequence, 28, "Sac1");
                    }),
                    TestType::Saccade, " [Horiz] [sac1]"},
        SummaryCase{"Pursuit", With<PursuitTest>([](PursuitTest& t) { Fill(t); }),
                    TestType::Pursuit, " [Vert] [Linéaire] [A: 32.0] [P: 2.48]"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zel::examination
