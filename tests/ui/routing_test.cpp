#include "shell/commands.h"
#include "shell/testoffer.h"

#include <gtest/gtest.h>

#include <vector>

using namespace zel::shell;

namespace {

struct RouteCase {
    std::uint32_t word;
    CommandOwner owner;
};

class Routing : public ::testing::TestWithParam<RouteCase> {};

TEST_P(Routing, OwnerOfTheIdentifier) {
    EXPECT_EQ(OwnerOfCommand(GetParam().word), GetParam().owner) << GetParam().word;
}

INSTANTIATE_TEST_SUITE_P(
    Table, Routing,
    ::testing::Values(
        RouteCase{40004, CommandOwner::Patient}, RouteCase{40327, CommandOwner::Patient},
        RouteCase{40343, CommandOwner::NoAction}, RouteCase{40005, CommandOwner::Shell},
        RouteCase{40007, CommandOwner::VideoCalibration},
        RouteCase{40016, CommandOwner::Unknown},  // between 40015 and 40018
        RouteCase{40344, CommandOwner::VideoCalibration},
        RouteCase{40073, CommandOwner::EyeCalibration}, RouteCase{40076, CommandOwner::EyeCalibration},
        RouteCase{40309, CommandOwner::Saccade}, RouteCase{40229, CommandOwner::Pursuit},
        RouteCase{40228, CommandOwner::Pendular}, RouteCase{40245, CommandOwner::Pendular},
        RouteCase{40215, CommandOwner::Spontaneous}, RouteCase{106, CommandOwner::Caloric},
        RouteCase{107, CommandOwner::Unknown}, RouteCase{115, CommandOwner::Caloric},
        RouteCase{40238, CommandOwner::NoAction}, RouteCase{40235, CommandOwner::NoAction},
        RouteCase{40246, CommandOwner::ChairCalibration}, RouteCase{40340, CommandOwner::Console},
        RouteCase{40342, CommandOwner::Shell},
        // The high half of the word does not change the owner.
        RouteCase{(7u << 16) | 40090, CommandOwner::Caloric}));

TEST(Routing, EntryGetsTheWholeWordAndMissingEntriesDoNothing) {
    ClearCommandEntries();
    std::vector<std::uint32_t> got;
    SetCommandEntry(CommandOwner::Saccade, [&got](std::uint32_t w) { got.push_back(w); });
    EXPECT_TRUE(RouteCommand((3u << 16) | 40236));
    EXPECT_FALSE(RouteCommand(40090));  // caloric: no entry
    EXPECT_FALSE(RouteCommand(40238));  // Opto: no function
    EXPECT_EQ(got, (std::vector<std::uint32_t>{(3u << 16) | 40236}));
    ClearCommandEntries();
    EXPECT_FALSE(RouteCommand(40236));
}

TEST(TestOffer, CodesAreFoundAnywhereWithoutRegardToCase) {
    TestOffer o = ParseTestOffer("SAC,cac");
    EXPECT_TRUE(o.Offered(TestCode::Sac));
    EXPECT_TRUE(o.Offered(TestCode::Cac));
    EXPECT_FALSE(o.Offered(TestCode::Pur));
    EXPECT_FALSE(o.Offered(TestCode::Spo));
    TestOffer none = ParseTestOffer("");
    EXPECT_FALSE(none.Offered(TestCode::Sac));
    EXPECT_TRUE(ParseTestOffer("xposx").Offered(TestCode::Pos));
}

}  // namespace
