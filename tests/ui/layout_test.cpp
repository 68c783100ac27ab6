#include "core/layout.h"

#include <gtest/gtest.h>

#include <vector>

using namespace zel::core;

namespace {

struct ArrangeCase {
    const char* name;
    Arrangement arrangement;
    int n, width, height;
    std::vector<Rect> expected;
};

class Arrange : public ::testing::TestWithParam<ArrangeCase> {};

TEST_P(Arrange, PlacesWindows) {
    const ArrangeCase& c = GetParam();
    EXPECT_EQ(ArrangeRects(c.arrangement, c.n, c.width, c.height), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Arrange,
    ::testing::Values(
        // Two columns of three rows, filled column by column.
        ArrangeCase{"Grid5In1000x600",
                    Arrangement::Grid,
                    5,
                    1000,
                    600,
                    {{0, 0, 500, 200},
                     {0, 200, 500, 200},
                     {0, 400, 500, 200},
                     {500, 0, 500, 200},
                     {500, 200, 500, 200}}},
        ArrangeCase{"Horizontal3In1000x601",
                    Arrangement::Horizontal,
                    3,
                    1000,
                    601,
                    {{0, 0, 1000, 200}, {0, 200, 1000, 200}, {0, 400, 1000, 200}}},
        ArrangeCase{"Vertical3In1000x600",
                    Arrangement::Vertical,
                    3,
                    1000,
                    600,
                    {{0, 0, 333, 600}, {333, 0, 333, 600}, {666, 0, 333, 600}}},
        // sqrt(2) = 1.41 gives one column; sqrt(3) = 1.73 two columns of two rows.
        ArrangeCase{"Grid2IsOneColumn",
                    Arrangement::Grid,
                    2,
                    800,
                    600,
                    {{0, 0, 800, 300}, {0, 300, 800, 300}}},
        ArrangeCase{"Grid3",
                    Arrangement::Grid,
                    3,
                    800,
                    600,
                    {{0, 0, 400, 300}, {0, 300, 400, 300}, {400, 0, 400, 300}}},
        ArrangeCase{"NoWindow", Arrangement::Grid, 0, 800, 600, {}},
        ArrangeCase{"MinimiseHasNoPlaces", Arrangement::Minimise, 3, 800, 600, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Arrange, GridColumnsRoundHalvesUp) {
    // 6.25 = 2.5^2: a square root of exactly one half rounds up.
    EXPECT_EQ(GridColumns(1), 1);
    EXPECT_EQ(GridColumns(2), 1);
    EXPECT_EQ(GridColumns(3), 2);
    EXPECT_EQ(GridColumns(6), 2);
    EXPECT_EQ(GridColumns(7), 3);
    EXPECT_EQ(GridColumns(12), 3);
    EXPECT_EQ(GridColumns(13), 4);
}

TEST(Arrange, AtMostFiftyWindows) {
    EXPECT_EQ(ArrangeRects(Arrangement::Horizontal, 60, 1000, 1000).size(), 50u);
}

struct CentreCase {
    const char* name;
    Rect reference;
    int w, h;
    Rect expected;
};

class Centre : public ::testing::TestWithParam<CentreCase> {};

TEST_P(Centre, KeepsOnScreen) {
    const CentreCase& c = GetParam();
    EXPECT_EQ(CenterOnWindowRect(c.reference, c.w, c.h, 1280, 1024), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Centre,
    ::testing::Values(
        CentreCase{"Centred", {0, 0, 1280, 1024}, 301, 200, {489, 412, 301, 200}},
        CentreCase{"ClampedLeftTop", {-500, -400, 200, 100}, 300, 200, {0, 0, 300, 200}},
        CentreCase{"ClampedRightBottom", {1200, 1000, 200, 100}, 300, 200, {980, 824, 300, 200}},
        // Larger than the screen: the lower bound wins.
        CentreCase{"TooLarge", {0, 0, 1280, 1024}, 1500, 1100, {0, 0, 1500, 1100}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Dock, RoundsToNearestPixel) {
    EXPECT_EQ(DockRect(DockSide::Bottom, 1000, 601), (Rect{0, 501, 1000, 100}));
    EXPECT_EQ(DockRect(DockSide::Bottom, 1000, 603), (Rect{0, 503, 1000, 101}));
    EXPECT_EQ(DockRect(DockSide::Left, 1004, 600), (Rect{0, 0, 126, 600}));
}

}  // namespace
