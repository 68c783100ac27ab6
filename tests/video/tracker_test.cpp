#include "video/tracker.h"
#include "video/videosettings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <vector>

using namespace zel::video;

namespace {

// A 768 x 288 field with a 400 x 400 box at (100, 100): field rows 50 to 250, h = 200.
struct Scene {
    static constexpr int kLeft = 100, kTop = 100, kRight = 500, kBottom = 500;
    std::vector<std::uint8_t> field = std::vector<std::uint8_t>(768 * 288, 200);

    std::uint8_t* Box() { return field.data() + (kTop / 2) * 768 + kLeft; }
    std::uint8_t& At(int row, int col) { return Box()[row * 768 + col]; }

    // A disc in frame geometry (radius in pixels and frame lines); centre relative to the box,
    // y in frame lines.
    void Disc(int cx, int cyFrame, int radius, std::uint8_t level = 20) {
        for (int r = 0; r < 200; ++r)
            for (int c = 0; c < 400; ++c) {
                const int dx = c - cx, dy = 2 * r - cyFrame;
                if (dx * dx + dy * dy <= radius * radius) At(r, c) = level;
            }
    }
    void Rect(int row0, int rows, int col0, int cols, std::uint8_t level = 20) {
        for (int r = row0; r < row0 + rows; ++r)
            for (int c = col0; c < col0 + cols; ++c) At(r, c) = level;
    }
    TrackResult Track(std::uint8_t method, int rejection = 0, OverlaySink* overlay = nullptr) {
        const TrackerParameters p = PrepareTracking(kLeft, kTop, kRight, kBottom, 120, 100);
        return TrackPupil(p, Box(), overlay, method, rejection);
    }
};

class CountingOverlay : public OverlaySink {
public:
    void SetPixel(int x, int y, std::uint32_t rgb) override {
        ++count[rgb];
        if (rgb == kOverlayMagenta || rgb == kOverlayGreen) lines[rgb].push_back({x, y});
    }
    std::map<std::uint32_t, int> count;
    std::map<std::uint32_t, std::vector<Point>> lines;
};

TEST(TrackerParameters, RowWindowAndScanLimit) {
    // h = 200: first row max(1, round(10)) = 10; last min(199, round(190)) = 190.
    TrackerParameters p = PrepareTracking(100, 100, 500, 500, 120, 100);
    EXPECT_EQ(p.boxWidth, 400);
    EXPECT_EQ(p.boxHeight, 200);
    EXPECT_EQ(p.leftScanLimit, 340);
    EXPECT_EQ(p.firstRow, 10);
    EXPECT_EQ(p.lastRow, 190);
    // A 380-line box: h = 190 (halves truncated), first row 95 - 120 < 0 -> 1 -> round(9.5) = 10.
    p = PrepareTracking(0, 101, 530, 481, 90, 100);
    EXPECT_EQ(p.boxHeight, 190);
    EXPECT_EQ(p.firstRow, 10);
    EXPECT_EQ(p.lastRow, 181);  // min(189, round(180.5))
    // A tall box: the 240-row window.
    p = PrepareTracking(0, 0, 100, 576, 90, 100);
    EXPECT_EQ(p.firstRow, 24);  // 144 - 120
    EXPECT_EQ(p.lastRow, 264);
}

class UniformImage : public ::testing::TestWithParam<std::tuple<int, int>> {};

TEST_P(UniformImage, FindsNoPupil) {
    Scene s;
    std::fill(s.field.begin(), s.field.end(), static_cast<std::uint8_t>(std::get<0>(GetParam())));
    const TrackResult r = s.Track(static_cast<std::uint8_t>(std::get<1>(GetParam())));
    EXPECT_EQ(r.rawX, 0);
    EXPECT_EQ(r.rawY, 0);
}

INSTANTIATE_TEST_SUITE_P(BrightAndDark, UniformImage,
                         ::testing::Combine(::testing::Values(255, 200, 0, 100),
                                            ::testing::Values(kContourMethod, kCircleFitMethod)));

struct DiscCase {
    int cx, cy;  // pixels, frame lines from the box's corner
};

class Disc40 : public ::testing::TestWithParam<DiscCase> {};

TEST_P(Disc40, ContourCentre) {
    Scene s;
    s.Disc(GetParam().cx, GetParam().cy, 40);
    const TrackResult r = s.Track(kContourMethod);
    EXPECT_NEAR(r.rawX, 8 * GetParam().cx, 1);
    EXPECT_NEAR(r.rawY, 8 * GetParam().cy, 4);
}

TEST_P(Disc40, CircleFitCentre) {
    Scene s;
    s.Disc(GetParam().cx, GetParam().cy, 40);
    const TrackResult contour = s.Track(kContourMethod);
    const TrackResult circle = s.Track(kCircleFitMethod);
    EXPECT_NEAR(circle.rawX, 8 * GetParam().cx, 6);
    EXPECT_NEAR(circle.rawY, 8 * GetParam().cy, 6);
    EXPECT_NEAR(circle.rawX, contour.rawX, 6);
    EXPECT_NEAR(circle.rawY, contour.rawY, 6);
}

INSTANTIATE_TEST_SUITE_P(Centres, Disc40,
                         ::testing::Values(DiscCase{200, 200}, DiscCase{150, 120},
                                           DiscCase{263, 251}, DiscCase{120, 300}));

TEST(Tracker, EyelashBarDoesNotStartTheChords) {
    Scene alone;
    alone.Disc(200, 220, 40);
    Scene lashed;
    lashed.Disc(200, 220, 40);
    lashed.Rect(10, 40, 95, 15);  // 15 pixels wide, in the first rows, above the pupil
    for (std::uint8_t method : {kContourMethod, kCircleFitMethod}) {
        const TrackResult a = alone.Track(method), b = lashed.Track(method);
        EXPECT_NE(a.rawX, 0);
        EXPECT_EQ(b.rawX, a.rawX);
        EXPECT_EQ(b.rawY, a.rawY);
    }
    // Wider than the look-ahead, the same bar is taken for the pupil.
    Scene wide;
    wide.Disc(200, 220, 40);
    wide.Rect(10, 40, 95, 40);
    EXPECT_NE(wide.Track(kContourMethod).rawY, alone.Track(kContourMethod).rawY);
}

struct CutCase {
    int rows;        // rows of the dark area cut by the window's top
    bool discarded;  // searched again further down
};

class TopCut : public ::testing::TestWithParam<CutCase> {};

TEST_P(TopCut, EighteenConsecutiveRows) {
    Scene alone;
    alone.Disc(200, 240, 40);
    Scene cut;
    cut.Disc(200, 240, 40);
    // From the window's first row (10); the scan meets it at row 12, so 19 rows give 17 chords.
    cut.Rect(10, GetParam().rows, 150, 60);
    const TrackResult a = alone.Track(kContourMethod), b = cut.Track(kContourMethod);
    if (GetParam().discarded) {
        EXPECT_EQ(b.rawX, a.rawX);
        EXPECT_EQ(b.rawY, a.rawY);
    } else {
        // The area's own chords make the result: centre column 179.5, rows 10..
        EXPECT_NEAR(b.rawX, 8 * 179 + 4, 8);
        EXPECT_LT(b.rawY, a.rawY / 2);
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, TopCut,
                         ::testing::Values(CutCase{6, true}, CutCase{12, true}, CutCase{19, true},
                                           CutCase{20, false}, CutCase{24, false},
                                           CutCase{40, false}));

TEST(Tracker, UpperRejectionDropsTopChordsNotTheAxis) {
    Scene s;
    s.Disc(210, 230, 40);
    CountingOverlay r0, r3;
    s.Track(kContourMethod, 0, &r0);
    s.Track(kContourMethod, 3, &r3);
    EXPECT_EQ(r0.count[kOverlayWhite] - r3.count[kOverlayWhite], 6);
    EXPECT_EQ(r0.lines[kOverlayMagenta].size(), r3.lines[kOverlayMagenta].size());
    for (std::size_t i = 0; i < r0.lines[kOverlayGreen].size(); ++i) {
        EXPECT_EQ(r0.lines[kOverlayGreen][i].x, r3.lines[kOverlayGreen][i].x);
        EXPECT_EQ(r0.lines[kOverlayMagenta][i].x, r3.lines[kOverlayMagenta][i].x);
    }
}

TEST(Tracker, OutlierChordIsDropped) {
    // A dark notch on one row's left edge moves that chord's midpoint by 10 pixels.
    Scene clean;
    clean.Disc(200, 200, 40);
    Scene notched;
    notched.Disc(200, 200, 40);
    notched.Rect(100, 1, 140, 25);
    const TrackResult a = clean.Track(kContourMethod), b = notched.Track(kContourMethod);
    EXPECT_NEAR(b.rawX, a.rawX, 2);
    EXPECT_NEAR(b.rawY, a.rawY, 2);
}

TEST(Tracker, ColumnThresholdsComeFromTheSettings) {
    ResetTrackerState();
    VideoSettings v;
    v.boxLeft = Scene::kLeft;
    v.boxTop = Scene::kTop;
    v.boxRight = Scene::kRight;
    v.boxBottom = Scene::kBottom;
    v.diameter = 120;
    Scene s;
    s.Disc(200, 200, 40, 60);
    FillColumnThresholds(50);  // the disc at 60 is not dark
    EXPECT_EQ(TrackPupil(PrepareTracking(v), s.Box(), nullptr, kContourMethod, 0).rawX, 0);
    FillColumnThresholds(70);
    EXPECT_NEAR(TrackPupil(PrepareTracking(v), s.Box(), nullptr, kContourMethod, 0).rawX, 1600, 1);
    ResetTrackerState();
}

TEST(Tracker, BoxAtTheImageEdgeReadsNothingOutside) {
    // Box flush with the right and bottom edges: columns beyond 767 read as bright.
    std::vector<std::uint8_t> field(768 * 288, 200);
    for (int r = 0; r < 288; ++r)
        for (int c = 0; c < 768; ++c) {
            const int dx = c - 700, dy = 2 * r - 400;
            if (dx * dx + dy * dy <= 1600) field[r * 768 + c] = 20;
        }
    const TrackerParameters p = PrepareTracking(300, 150, 768, 575, 120, 100);
    const TrackResult r = TrackPupil(p, field.data() + 75 * 768 + 300, nullptr, kContourMethod, 0);
    EXPECT_NEAR(r.rawX, 8 * 400, 1);
    EXPECT_NEAR(r.rawY, 8 * 250, 4);
}

struct TripleCase {
    Point a, p, b;
    bool good;
};

class GoodTriple : public ::testing::TestWithParam<TripleCase> {};

TEST_P(GoodTriple, Distances) {
    EXPECT_EQ(IsGoodTriple(GetParam().a, GetParam().p, GetParam().b), GetParam().good);
}

INSTANTIATE_TEST_SUITE_P(
    Bounds, GoodTriple,
    ::testing::Values(TripleCase{{-1000, -1000}, {0, 0}, {1000, -1000}, true},  // 2 000 000
                      TripleCase{{-999, -1000}, {0, 0}, {1000, -1000}, false},
                      TripleCase{{-5244, -5244}, {0, 0}, {5244, -5244}, true},  // 54 999 072
                      TripleCase{{-5245, -5245}, {0, 0}, {5245, -5245}, false},
                      TripleCase{{-2000, 0}, {0, 0}, {2000, 0}, false},  // collinear
                      TripleCase{{0, -2000}, {0, 0}, {2000, 0}, true},   // vertical slope
                      TripleCase{{-2000, -300}, {0, 0}, {2000, -300}, false},
                      // Far beyond a 32-bit square: refused, not wrapped.
                      TripleCase{{-40000, -40000}, {0, 0}, {40000, -40000}, false}));

TEST(BisectorCentre, CircleThroughThreePoints) {
    const Point c = BisectorCentre({2000, 6000}, {5000, 3000}, {8000, 6000});
    EXPECT_EQ(c.x, 5000);
    EXPECT_EQ(c.y, 6000);
    const Point d = BisectorCentre({6000, 2000}, {9000, 5000}, {6000, 8000});
    EXPECT_NEAR(d.x, 6000, 1);
    EXPECT_NEAR(d.y, 5000, 1);
}

TEST(BisectorCentre, ParallelBisectorsGiveTheConversionValue) {
    const Point c = BisectorCentre({0, 0}, {3000, 0}, {6000, 0});
    EXPECT_EQ(c.x, INT32_MIN);
    EXPECT_EQ(TruncToInt(std::nanf("")), INT32_MIN);
    EXPECT_EQ(TruncToInt(-3.9f), -3);
}

}  // namespace

namespace {

// Boxes and diameters as settings files and options can hold them. The field is exactly one
// 768 x 288 buffer on the heap, so that the sanitizer sees any read outside it.
struct BoxCase {
    const char* name;
    int left, top, right, bottom, diameter;
    bool usable;
};

void PrintTo(const BoxCase& c, std::ostream* os) {
    *os << c.name;
}

class AnyBox : public ::testing::TestWithParam<BoxCase> {};

TEST_P(AnyBox, TracksOnlyInsideTheFieldAndNeverReadsOutside) {
    const BoxCase& c = GetParam();
    const TrackerParameters p = PrepareTracking(c.left, c.top, c.right, c.bottom, c.diameter, 100);
    EXPECT_EQ(p.Usable(), c.usable);
    for (std::uint8_t level : {std::uint8_t{0}, std::uint8_t{200}}) {
        std::vector<std::uint8_t> field(768 * 288, level);
        for (int r = 0; r < 288; ++r)  // a pupil in the bottom right corner
            for (int col = 0; col < 768; ++col) {
                const int dx = col - 740, dy = 2 * r - 560;
                if (dx * dx + dy * dy <= 1600) field[r * 768 + col] = 20;
            }
        for (std::uint8_t method : {kContourMethod, kCircleFitMethod}) {
            const TrackResult r = TrackPupil(p, field.data() + p.origin, nullptr, method, 0);
            if (!c.usable) {
                EXPECT_EQ(r.rawX, 0);
                EXPECT_EQ(r.rawY, 0);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Settings, AnyBox,
    ::testing::Values(BoxCase{"NegativeTop", 100, -100, 500, 400, 120, false},
                      BoxCase{"NegativeLeft", -50, 100, 400, 400, 120, false},
                      BoxCase{"TopBelowTheField", 100, 576, 500, 600, 120, false},
                      BoxCase{"LeftBeyondTheLine", 768, 0, 900, 400, 120, false},
                      BoxCase{"Extremes", INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, 120, false},
                      BoxCase{"HugeFromTheOrigin", 0, 0, INT32_MAX, INT32_MAX, 120, true},
                      BoxCase{"SwappedFromTheLastPixel", 767, 575, INT32_MIN, INT32_MIN, 120, true},
                      BoxCase{"WholeImage", 0, 0, 768, 576, 255, true},
                      BoxCase{"DiameterMinimum", 100, 100, 500, 400, INT32_MIN, false},
                      BoxCase{"DiameterMinusTwentyMillion", 100, 100, 500, 400, -20000000, false},
                      BoxCase{"DiameterMinusOne", 100, 100, 500, 400, -1, false},
                      BoxCase{"DiameterZero", 100, 100, 500, 400, 0, false},
                      BoxCase{"DiameterOne", 100, 100, 500, 400, 1, true},
                      BoxCase{"DiameterLine", 100, 100, 500, 400, 768, true},
                      BoxCase{"DiameterBeyondTheLine", 100, 100, 500, 400, 769, false},
                      BoxCase{"DiameterMaximum", 100, 100, 500, 400, INT32_MAX, false}),
    [](const ::testing::TestParamInfo<BoxCase>& i) { return std::string(i.param.name); });

TEST(AnyBox, NegativeDiametersAreNeverFound) {
    Scene s;
    s.Disc(200, 200, 40);
    for (int d : {-20000000, -120, 0}) {
        const TrackerParameters p =
            PrepareTracking(Scene::kLeft, Scene::kTop, Scene::kRight, Scene::kBottom, d, 100);
        const TrackResult r = TrackPupil(p, s.Box(), nullptr, kContourMethod, 0);
        EXPECT_EQ(r.rawX, 0) << d;
        EXPECT_EQ(r.rawY, 0) << d;
    }
}

// Random settings over the whole 32-bit range and near the image's edges, on a dark field
// (every sampled pixel dark: the most reads).
TEST(AnyBox, RandomSettingsStayInsideTheField) {
    std::mt19937 rng(24);
    std::vector<std::uint8_t> field(768 * 288, 10);
    auto pick = [&](int edge) {
        switch (rng() % 3) {
            case 0:
                return static_cast<int>(rng());
            case 1:
                return static_cast<int>(rng() % 2000) - 500;
            default:
                return edge + static_cast<int>(rng() % 7) - 3;
        }
    };
    for (int i = 0; i < 3000; ++i) {
        const TrackerParameters p =
            PrepareTracking(pick(0), pick(0), pick(768), pick(576), pick(120), 100);
        TrackPupil(p, field.data() + p.origin, nullptr, i % 2 ? kContourMethod : kCircleFitMethod,
                   static_cast<int>(rng() % 12));
    }
}

}  // namespace
