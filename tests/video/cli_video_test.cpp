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

// The simulated camera writes the eye video; tracked again in another process with the same
// settings, it gives the recorded samples byte for byte.
TEST(CliVideo, RecordWritesTheEyeVideoAndTrackTracksItAgainToTheSameSamples) {
    TempDir dir;
    dir.Write("zelmora.cfg",
              "[SYSTEM]\nsizebufferinpoint=1000\n[GRABBER]\nfastsleep=0\n[SPOT]\nglasses=off\n");
    dir.Write("gaze.txt", "0 0 0\n0.3 8 2\n0.6 -6 -3\n1 0 0\n");
    const std::string cfg = "--config-dir " + dir.Path() + " ";
    ProgramResult rec =
        RunCli(cfg + "record --seconds 1 --pacing fast --gaze-script " + dir.File("gaze.txt") +
               " --out " + dir.File("a.csv") + " --video " + dir.File("a.mkv"));
    ASSERT_EQ(rec.status, 0) << rec.out;
    EXPECT_NE(rec.out.find("\"video_frames\":50,\"video_dropped\":0"), std::string::npos)
        << rec.out;
    ProgramResult again =
        RunCli(cfg + "track --video " + dir.File("a.mkv") + " --out " + dir.File("b.csv"));
    ASSERT_EQ(again.status, 0) << again.out;
    EXPECT_NE(again.out.find("\"samples\":50,\"missing\":0"), std::string::npos) << again.out;
    EXPECT_EQ(dir.Read("a.csv"), dir.Read("b.csv"));
    // Another threshold gives other samples; a file that is no eye video, or none, fails.
    ASSERT_EQ(RunCli(cfg + "track --video " + dir.File("a.mkv") + " --threshold 40 --out " +
                     dir.File("c.csv"))
                  .status,
              0);
    EXPECT_NE(dir.Read("a.csv"), dir.Read("c.csv"));
    EXPECT_EQ(
        RunCli(cfg + "track --video " + dir.File("a.csv") + " --out " + dir.File("d.csv")).status,
        1);
    EXPECT_EQ(RunCli(cfg + "track --video " + dir.File("none.mkv") + " --out " + dir.File("d.csv"))
                  .status,
              4);
    EXPECT_EQ(RunCli(cfg + "track --video " + dir.File("a.mkv")).status, 2);

    // The virtual camera writes the same files, which replay as a board's source.
    ProgramResult sim = RunCli(cfg + "simulate frames --out " + dir.File("v.mkv") +
                               " --seconds 0.2 --fields --gaze-h 4");
    ASSERT_EQ(sim.status, 0) << sim.out;
    EXPECT_NE(sim.out.find("\"images\":10"), std::string::npos) << sim.out;
    ProgramResult replay = RunCli(cfg + "record --seconds 0.1 --pacing fast --out " +
                                  dir.File("r.csv") + " --source replay:" + dir.File("v.mkv"));
    ASSERT_EQ(replay.status, 0) << replay.out;
    EXPECT_NE(replay.out.find("\"samples\":5,\"fields\":6,\"lost\":0"), std::string::npos)
        << replay.out;
}

}  // namespace

namespace {

// A frame with the disc of radius 40 at column 400 and image line 275 (frame line 300 of the
// bottom-up calibration frame).
zel::video::GreyImage DiscFrame() {
    zel::video::GreyImage frame{768, 576, std::vector<std::uint8_t>(768 * 576, 200)};
    for (int y = 0; y < 576; ++y)
        for (int x = 0; x < 768; ++x)
            if ((x - 400) * (x - 400) + (y - 275) * (y - 275) <= 1600)
                frame.pixels[y * 768 + x] = 20;
    return frame;
}

int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

TEST(CliVideo, AutoOnAStoredFrameAndAReplay) {
    TempDir dir;
    dir.Write("disc.pgm", zel::video::EncodePgm(DiscFrame()));
    ProgramResult r = RunCli("video auto --image " + dir.File("disc.pgm"));
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(Count(r.out, "\"estimate\":"), 40);
    EXPECT_NE(r.out.find("\"search\":\"converged\",\"estimates\":40,\"restarts\":0"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("\"box\":[220,151,570,411]"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"valley\":{"), std::string::npos);
    // A box of the user's skips the search.
    r = RunCli("video auto --image " + dir.File("disc.pgm") + " --box 225,146,575,406");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(Count(r.out, "\"estimate\":"), 0);
    EXPECT_NE(r.out.find("\"auto_threshold_diameter\":{\"measured\":true"), std::string::npos);
    // The virtual camera's pupil 60 pixels up (10 degrees): the box follows it.
    dir.Write("zelmora.cfg", "");
    const std::string cfg = "--config-dir " + dir.Path() + " ";
    ASSERT_EQ(
        RunCli(cfg + "simulate frames --out " + dir.File("up.zvr") + " --seconds 0.2 --gaze-v 10")
            .status,
        0);
    r = RunCli(cfg + "video auto --image " + dir.File("up.zvr"));
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("\"image\":4"), std::string::npos);  // every image in turn
    const std::size_t at = r.out.find("\"search\":");
    ASSERT_NE(at, std::string::npos);
    int box[4] = {};
    ASSERT_EQ(std::sscanf(r.out.c_str() + r.out.find("\"box\":[", at), "\"box\":[%d,%d,%d,%d]",
                          &box[0], &box[1], &box[2], &box[3]),
              4);
    EXPECT_LT(box[1], 228);
    EXPECT_GT(box[3], 228);
    // Refusals.
    EXPECT_EQ(RunCli("video auto").status, 2);
    EXPECT_EQ(RunCli("video auto --image " + dir.File("disc.pgm") + " --limit 0").status, 2);
    EXPECT_EQ(RunCli("video auto --image " + dir.File("disc.pgm") + " --box 0,0,900,10").status, 2);
    EXPECT_EQ(RunCli("video auto --image " + dir.File("none.pgm")).status, 1);
}

TEST(CliVideo, ShowAndSaveAPatientsSettings) {
    TempDir dir;
    dir.Write("zelmora.cfg", "[SYSTEM]\nglasses=on\nhelmet=on\n[CARD]\nhl=1\n");
    const std::string cfg = "--config-dir " + dir.Path() + " ";
    const std::string db = " --db " + dir.File("base.bdm") + " ";
    ProgramResult r = RunCli(cfg + "patients create --name Dupont --first-name Jean" + db);
    ASSERT_EQ(r.status, 0) << r.out;
    const std::size_t at = r.out.find("\"unique\":\"") + 10;
    const std::string unique = r.out.substr(at, 15);
    const std::string who = "--patient " + unique + " --eye left --system helmet " + db;
    EXPECT_EQ(RunCli(cfg + "video show " + who).status, 4);
    // A new record needs a box of the view and of the sizes a calibration saves.
    EXPECT_EQ(RunCli(cfg + "video save " + who).status, 2);
    EXPECT_EQ(RunCli(cfg + "video save " + who + "--box 0,0,531,200").status, 2);
    EXPECT_EQ(RunCli(cfg + "video save " + who + "--box 0,0,99,200").status, 2);
    EXPECT_EQ(RunCli(cfg + "video save " + who + "--box -5,0,300,200").status, 2);
    r = RunCli(cfg + "video save " + who + "--box 55,90,585,470 --threshold 77 --gain 1.25");
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string file = dir.Read(unique + ".LH");
    EXPECT_EQ(file.size(), 48u);
    r = RunCli(cfg + "video show " + who);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("\"box\":[55,90,585,470],\"threshold\":77,\"gain\":1.25"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("\"board\":1"), std::string::npos) << r.out;
    // One option changes, the rest is kept.
    ASSERT_EQ(RunCli(cfg + "video save " + who + "--diameter 130").status, 0);
    r = RunCli(cfg + "video show " + who);
    EXPECT_NE(r.out.find("\"threshold\":77"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"diameter\":130"), std::string::npos) << r.out;
    // Values outside their range, unknown words, patients not in the database.
    for (const std::string bad :
         {"--threshold 256", "--diameter 89", "--gain 3.5", "--offset -1.5", "--gain x"})
        EXPECT_EQ(RunCli(cfg + "video save " + who + bad).status, 2) << bad;
    EXPECT_EQ(
        RunCli(cfg + "video show --patient " + unique + " --eye both --system helmet" + db).status,
        2);
    EXPECT_EQ(
        RunCli(cfg + "video show --patient " + unique + " --eye left --system car" + db).status, 2);
    // A malformed unique name is refused before it makes a path; an absent one is not found.
    const std::string box = " --eye left --system helmet --box 55,90,585,470" + db;
    EXPECT_EQ(RunCli(cfg + "video save --patient ../../etc" + box).status, 2);
    EXPECT_EQ(RunCli(cfg + "video save --patient AAAAAAAAAAAAAAA" + box).status, 4);
}

}  // namespace
