// The video commands of zelmora-cli, run as a user would.
#include "common/runprogram.h"
#include "common/tempdir.h"
#include "video/imagefile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using zel::testing::ProgramResult;
using zel::testing::RunCli;
using zel::testing::TempDir;

namespace {

TEST(CliVideo, TrackFindsADiscInAFrame) {
    TempDir dir;
    zel::video::GreyImage frame{768, 576, std::vector<std::uint8_t>(768 * 576, 200)};
    for (int y = 0; y < 576; ++y)
        for (int x = 0; x < 768; ++x)
            if ((x - 300) * (x - 300) + (y - 250) * (y - 250) <= 1600)
                frame.pixels[y * 768 + x] = 30;
    dir.Write("eye.pgm", zel::video::EncodePgm(frame));
    dir.Write("eye.png", zel::video::EncodePng(frame));
    for (const char* file : {"eye.pgm", "eye.png"}) {
        ProgramResult r =
            RunCli("track --image " + dir.File(file) +
                   " --box 100,100,500,400 --threshold 100 --diameter 120 --overlay " +
                   dir.File("ov.png"));
        ASSERT_EQ(r.status, 0) << r.out;
        EXPECT_NE(r.out.find("\"x\":1600,"), std::string::npos) << r.out;  // 8 x (300 - 100)
        EXPECT_NE(r.out.find("\"found\":true"), std::string::npos);
        auto ov = zel::video::ParsePng(dir.Read("ov.png"));
        ASSERT_TRUE(ov);
        EXPECT_EQ(ov->width, 200);   // the box at half width
        EXPECT_EQ(ov->height, 150);  // and field height
    }
    EXPECT_NE(
        RunCli("track --image " + dir.File("eye.pgm") + " --box 1,2,3 --threshold 1 --diameter 90")
            .status,
        0);
    EXPECT_NE(RunCli("track --image " + dir.File("none.pgm") +
                     " --box 0,0,10,10 --threshold 1 --diameter 90")
                  .status,
              0);
}

TEST(CliVideo, SimulateThenRecordFromTheReplay) {
    TempDir dir;
    dir.Write("zelmora.cfg",
              "[SYSTEM]\nsizebufferinpoint=1000\nglasses=on\n[GRABBER]\npacing=fast\nfastsleep=0\n"
              "[SPOT]\nglasses=off\n");
    const std::string cfg = "--config-dir " + dir.Path() + " ";
    ProgramResult sim = RunCli(cfg + "simulate frames --out " + dir.File("eye.zvr") +
                               " --seconds 0.4 --gaze-h 4 --gaze-v -2");
    ASSERT_EQ(sim.status, 0) << sim.out;
    EXPECT_NE(sim.out.find("\"images\":10"), std::string::npos) << sim.out;
    ProgramResult rec = RunCli(cfg + "record --seconds 0.5 --out " + dir.File("s.csv") +
                               " --source replay:" + dir.File("eye.zvr"));
    ASSERT_EQ(rec.status, 0) << rec.out;
    EXPECT_NE(rec.out.find("\"samples\":25"), std::string::npos) << rec.out;
    EXPECT_NE(rec.out.find("\"lost\":0"), std::string::npos) << rec.out;
    const std::string csv = dir.Read("s.csv");
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 26);
    // Gaze 4 degrees right: 384 + 24 pixels, 8 * (408 - 119) = 2312 in tracker units.
    const std::string last = csv.substr(csv.rfind('\n', csv.size() - 2) + 1);
    const int x = std::stoi(last.substr(last.find(',') + 1));
    EXPECT_NEAR(x, 2312, 8) << last;
}

// Fast pacing gives the same samples every time: the recording does not hang on the machine's
// load.
TEST(CliVideo, RecordAtFastPacingIsRepeatable) {
    TempDir dir;
    dir.Write("zelmora.cfg",
              "[SYSTEM]\nsizebufferinpoint=1000\nglasses=on\n[GRABBER]\nfastsleep=0\n"
              "[SPOT]\nglasses=off\n");
    dir.Write("zelvirtual.cfg", "[CAMERA]\nlashes=0\n");
    dir.Write("gaze.txt", "0 0 0\n0.3 8 2\n0.6 -6 -3\n1 0 0\n");
    const std::string cfg = "--config-dir " + dir.Path() + " ";
    for (const char* out : {"a.csv", "b.csv"}) {
        ProgramResult r = RunCli(cfg + "record --seconds 1 --pacing fast --gaze-script " +
                                 dir.File("gaze.txt") + " --out " + dir.File(out));
        ASSERT_EQ(r.status, 0) << r.out;
        EXPECT_NE(r.out.find("\"samples\":50"), std::string::npos) << r.out;
    }
    EXPECT_EQ(dir.Read("a.csv").rfind("sample,horizontal,vertical\n", 0), 0u);
    EXPECT_EQ(dir.Read("a.csv"), dir.Read("b.csv"));
    EXPECT_EQ(RunCli(cfg + "record --seconds 1 --pacing quick --out " + dir.File("c.csv")).status,
              2);
}

}  // namespace
