#include "core/commandids.h"
#include "core/commands.h"
#include "core/testoffer.h"

#include <gtest/gtest.h>

#include <vector>

using namespace zel::core;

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
        RouteCase{kCmdCreatePatient, CommandOwner::Patient},
        RouteCase{kCmdPatientIgnored, CommandOwner::Patient},
        RouteCase{kCmdPrintFilesSetup, CommandOwner::NoAction},
        RouteCase{kCmdQuit, CommandOwner::Shell},
        RouteCase{kCmdVideoCalibration, CommandOwner::VideoCalibration},
        RouteCase{40016,
                  CommandOwner::Unknown},  // between kCmdVideoDefaults and kCmdVideoSaveClose
        RouteCase{kCmdVideoValley, CommandOwner::VideoCalibration},
        RouteCase{kCmdCalibStart, CommandOwner::EyeCalibration},
        RouteCase{kCmdDevice3, CommandOwner::EyeCalibration},
        RouteCase{kCmdSaccadeWindow, CommandOwner::Saccade},
        RouteCase{kCmdPursuitRejectUp, CommandOwner::Pursuit},
        RouteCase{kCmdPendularStop, CommandOwner::Pendular},
        RouteCase{kCmdPendularFixation, CommandOwner::Pendular},
        RouteCase{kCmdSpontaneousLast, CommandOwner::Spontaneous},
        RouteCase{kCmdCaloricRejectUp, CommandOwner::Caloric},
        RouteCase{107, CommandOwner::Unknown}, RouteCase{115, CommandOwner::Caloric},
        RouteCase{kCmdOptoNew, CommandOwner::NoAction},
        RouteCase{kCmdGazeOpen, CommandOwner::NoAction},
        RouteCase{kCmdChairCalibration, CommandOwner::ChairCalibration},
        RouteCase{kCmdConsole, CommandOwner::Console},
        RouteCase{kCmdInfoRefresh, CommandOwner::Shell},
        // The high half of the word does not change the owner.
        RouteCase{(7u << 16) | kCmdCaloricNew, CommandOwner::Caloric}));

TEST(Routing, EntryGetsTheWholeWordAndMissingEntriesDoNothing) {
    CommandEntries entries;
    std::vector<std::uint32_t> got;
    entries.Set(CommandOwner::Saccade, [&got](std::uint32_t w) { got.push_back(w); });
    EXPECT_TRUE(entries.Has(CommandOwner::Saccade));
    EXPECT_TRUE(entries.Route((3u << 16) | kCmdSaccadeNew));
    EXPECT_FALSE(entries.Route(kCmdCaloricNew));  // caloric: no entry
    EXPECT_FALSE(entries.Route(kCmdOptoNew));     // Opto: no function
    EXPECT_EQ(got, (std::vector<std::uint32_t>{(3u << 16) | kCmdSaccadeNew}));
    entries.Clear();
    EXPECT_FALSE(entries.Route(kCmdSaccadeNew));
}

// An entry may register another while it runs (a dialog routing further commands).
TEST(Routing, AnEntryMayChangeTheEntries) {
    CommandEntries entries;
    int calls = 0;
    entries.Set(CommandOwner::Console, [&](std::uint32_t) {
        ++calls;
        entries.Set(CommandOwner::Console, nullptr);
        entries.Route(kCmdConsole);
    });
    EXPECT_TRUE(entries.Route(kCmdConsole));
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(entries.Has(CommandOwner::Console));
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
