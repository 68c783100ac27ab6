// The video readers of outside bytes under the bounded fuzzer: images (PGM, PNG), replay files,
// and video settings files on their way to the tracker.
#include "fuzz/fuzz.h"

#include "common/tempdir.h"
#include "core/config.h"
#include "video/imagefile.h"
#include "video/sources.h"
#include "video/tracker.h"
#include "video/videosettings.h"

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

namespace {

using zel::testing::TempDir;
namespace video = zel::video;

void CheckImage(const std::optional<video::GreyImage>& img) {
    if (!img) return;
    ASSERT_GT(img->width, 0);
    ASSERT_GT(img->height, 0);
    ASSERT_EQ(img->pixels.size(),
              static_cast<std::size_t>(img->width) * static_cast<std::size_t>(img->height));
}

TEST(Fuzz, Images) {
    const int n = zel::fuzz::Run({"images", 20000}, [](const std::string& bytes) {
        CheckImage(video::ParsePng(bytes));
        CheckImage(video::ParsePgm(bytes));
    });
    EXPECT_GT(n, 20000);
}

TEST(Fuzz, ReplayFiles) {
    TempDir dir;
    const std::string path = dir.File("input.zvr");
    std::vector<std::uint8_t> frame(768 * 576);
    zel::fuzz::Run({"replay", 400}, [&](const std::string& bytes) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        std::unique_ptr<video::ReplaySource> src = video::ReplaySource::Open(path, true);
        if (!src) return;
        ASSERT_GT(src->Count(), 0u);
        ASSERT_TRUE(src->Lines() == 288 || src->Lines() == 576);
        // Fields and frames, at the start, at the end and beyond: a cut file plays black.
        for (int lines : {288, 576})
            for (std::uint64_t i :
                 {std::uint64_t{0}, std::uint64_t{1}, std::uint64_t{src->Count()} - 1,
                  std::uint64_t{src->Count()}, std::uint64_t{1} << 40})
                src->Render(i, lines, frame.data());
    });
}

// A settings file of any content either counts as none or gives a box the tracker can use; in
// both cases tracking a field reads nothing outside it.
TEST(Fuzz, VideoSettingsToTheTracker) {
    TempDir dir;
    zel::core::SetConfigDirectory(dir.Path());
    const std::string path = dir.File("KQWMRTZBALXHPEN.RG");
    std::vector<std::uint8_t> field(768 * 288, 30);
    for (int r = 100; r < 200; ++r)
        for (int c = 300; c < 420; ++c) field[static_cast<std::size_t>(r * 768 + c)] = 200;
    int round = 0;
    zel::fuzz::Run({"videosettings", 1000, 64}, [&](const std::string& bytes) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        video::VideoSettings s;
        const bool loaded = video::LoadVideoSettingsFile(s, path);
        const video::TrackerParameters p = video::PrepareTracking(s);
        if (loaded) {
            ASSERT_TRUE(video::TrackingSettingsUsable(s));
            ASSERT_TRUE(p.Usable());
        }
        video::TrackPupil(p, field.data() + p.origin, nullptr,
                          ++round % 2 ? video::kContourMethod : video::kCircleFitMethod, 0);
    });
    zel::core::SetConfigDirectory("/etc/zelmora");
}

}  // namespace
