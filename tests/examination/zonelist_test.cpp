#include "fixture.h"

#include "examination/zonefile.h"
#include "examination/zonelist.h"
#include "platform/lebytes.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace zel::examination {
namespace {

std::vector<std::pair<int, int>> Zones(const ZoneList& z) {
    std::vector<std::pair<int, int>> out;
    for (int i = 0; i < z.count; ++i) out.emplace_back(z.start[i], z.end[i]);
    return out;
}

struct AddCase {
    const char* name;
    std::vector<std::pair<int, int>> before;
    int a, b;
    std::vector<std::pair<int, int>> after;
};

class AddZoneTable : public ::testing::TestWithParam<AddCase> {};

TEST_P(AddZoneTable, Adds) {
    ZoneList z;
    for (auto [s, e] : GetParam().before) {
        z.start[z.count] = s;
        z.end[z.count] = e;
        ++z.count;
    }
    AddZone(z, GetParam().a, GetParam().b);
    EXPECT_EQ(Zones(z), GetParam().after);
}

INSTANTIATE_TEST_SUITE_P(
    ZoneList, AddZoneTable,
    ::testing::Values(AddCase{"Reversed", {}, 300, 100, {{100, 300}}},
                      AddCase{"TooShort", {}, 100, 105, {}},
                      AddCase{"CoversTwo", {{100, 300}, {350, 380}}, 50, 400, {{50, 400}}},
                      // A click inside a zone removes it and adds nothing.
                      AddCase{"ClickInside", {{100, 300}}, 200, 200, {}},
                      AddCase{"ReplacesTheOneItStartsIn", {{0, 1000}}, 200, 400, {{200, 400}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ZoneList, RescaleTruncatesTowardZero) {
    ZoneList z;
    AddZone(z, 0, 2501);
    RescaleZones(z, 2000);
    EXPECT_EQ(Zones(z), (std::vector<std::pair<int, int>>{{0, 5002}}));
    RescaleZones(z, 333);
    EXPECT_EQ(z.end[0], 832);  // 5002 × 333 / 2000 = 832.8
    EXPECT_EQ(z.scale, 333);
}

TEST(ZoneList, AFullListDropsTheThirtyFirst) {
    ZoneList z;
    for (int i = 0; i < kMaxZones; ++i) AddZone(z, i * 100, i * 100 + 50);
    ASSERT_EQ(z.count, kMaxZones);
    AddZone(z, 10000, 10100);
    EXPECT_EQ(z.count, kMaxZones);
    EXPECT_EQ(z.end[kMaxZones - 1], 2950);
}

class ZoneFiles : public testing::ExaminationTest {
protected:
    std::string Path(const char* ext = ".CZ0") const { return m_dir.File(Name(ext)); }
    static std::string Ints(std::initializer_list<std::int32_t> v) {
        platform::LeWriter w;
        for (std::int32_t i : v) w.I32(i);
        return w.Take();
    }
};

TEST_F(ZoneFiles, AreWrittenInSamplesAndTheListKeepsItsScale) {
    ZoneList z;
    z.scale = 2000;
    AddZone(z, 600, 200);
    AddZone(z, 1000, 1500);
    ASSERT_TRUE(WriteZoneFile(z, m_where, ".CZ", '0'));
    EXPECT_EQ(Bytes(".CZ0"), Ints({100, 500, 300, 750}));
    EXPECT_EQ(z.scale, 2000);
    EXPECT_EQ(Zones(z), (std::vector<std::pair<int, int>>{{200, 600}, {1000, 1500}}));

    ZoneList back;
    back.scale = 333;
    ReadZoneFile(back, m_where, ".CZ", '0');
    EXPECT_EQ(back.scale, 1000);
    EXPECT_EQ(Zones(back), (std::vector<std::pair<int, int>>{{100, 300}, {500, 750}}));
}

TEST_F(ZoneFiles, AMissingFileReadsAsAnEmptyList) {
    ZoneList z;
    AddZone(z, 0, 100);
    z.scale = 500;
    ReadZoneFile(z, m_where, ".CY", '4');
    EXPECT_EQ(z.count, 0);
    EXPECT_EQ(z.scale, 1000);
}

struct DamagedCase {
    const char* name;
    std::string bytes;
    std::vector<std::pair<int, int>> zones;
};

class DamagedZoneFile : public ZoneFiles, public ::testing::WithParamInterface<DamagedCase> {};

// Odd, short or oversized files give what their halves hold, never more than the list takes.
TEST_P(DamagedZoneFile, ReadsNoMoreThanTheListHolds) {
    m_dir.Write(Name(".CZ0"), GetParam().bytes);
    ZoneList z;
    ReadZoneFile(z, Path());
    EXPECT_EQ(Zones(z), GetParam().zones);
    DecodeZoneFile(GetParam().bytes, z);
    EXPECT_EQ(Zones(z), GetParam().zones);
}

std::string ManyZones(int n) {
    platform::LeWriter w;
    for (int i = 0; i < n; ++i) w.I32(i * 100);
    for (int i = 0; i < n; ++i) w.I32(i * 100 + 50);
    return w.Take();
}

INSTANTIATE_TEST_SUITE_P(
    Files, DamagedZoneFile,
    ::testing::Values(DamagedCase{"Empty", "", {}}, DamagedCase{"SevenBytes", "abcdefg", {}},
                      // 13 bytes: one zone, its end from the second half at byte 6.
                      DamagedCase{"Odd", std::string("\x0a\0\0\0xx\x14\0\0\0yyy", 13), {{10, 20}}},
                      DamagedCase{"FortyZones", ManyZones(40),
                                  [] {
                                      std::vector<std::pair<int, int>> v;
                                      for (int i = 0; i < kMaxZones; ++i)
                                          v.emplace_back(i * 100, i * 100 + 50);
                                      return v;
                                  }()}),
    [](const auto& info) { return std::string(info.param.name); });

struct SignalCase {
    std::uint32_t flags;
    std::vector<FileKind> files;
};

class ZoneFilesOfARecording : public ::testing::TestWithParam<SignalCase> {};

// A signal's file is written when the flags hold its eye bit or its axis bit.
TEST_P(ZoneFilesOfARecording, FollowEitherBit) {
    EXPECT_EQ(RecordedZoneFiles(GetParam().flags), GetParam().files);
}

INSTANTIATE_TEST_SUITE_P(Flags, ZoneFilesOfARecording,
                         ::testing::Values(SignalCase{kRightEye | kHorizontal,
                                                      {FileKind::ZonesRightH, FileKind::ZonesLeftH,
                                                       FileKind::ZonesRightV}},
                                           SignalCase{kLeftEye | kVertical,
                                                      {FileKind::ZonesLeftH, FileKind::ZonesRightV,
                                                       FileKind::ZonesLeftV}},
                                           SignalCase{
                                               kLeftEye | kRightEye | kHorizontal | kVertical,
                                               {FileKind::ZonesRightH, FileKind::ZonesLeftH,
                                                FileKind::ZonesRightV, FileKind::ZonesLeftV}}));

TEST(ZoneList, AWholeRecordingIsOneZone) {
    EXPECT_EQ(Zones(WholeRecordingZones(2500)), (std::vector<std::pair<int, int>>{{0, 2500}}));
    EXPECT_EQ(WholeRecordingZones(9).count, 0);  // shorter than a zone can be
}

}  // namespace
}  // namespace zel::examination
