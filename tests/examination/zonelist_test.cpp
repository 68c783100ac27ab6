#include "examination/zonelist.h"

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

}  // namespace
}  // namespace zel::examination
