// zelmora-cli refuses what it cannot use, as a user meets it: values out of their range or
// vocabulary are usage errors naming the option, files that are not regular files are refused
// at once, and every failure the system reports ends with a non-zero status.
#include "common/runprogram.h"
#include "common/tempdir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <sys/stat.h>

using zel::testing::ProgramResult;
using zel::testing::TempDir;

namespace {

// A bright image of w x h with a dark disc in the middle, as binary PGM.
std::string EyeImage(int w, int h) {
    std::string img = "P5\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int dx = x - w / 2, dy = y - h / 2;
            img.push_back(static_cast<char>(dx * dx + dy * dy <= 1600 ? 30 : 200));
        }
    return img;
}

// One configuration directory for every case: fast acquisitions, the plug-ins of the build, an
// eye image, a sample file, and a FIFO.
class BadInput : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_dir = new TempDir;
        s_dir->Write("zelmora.cfg",
                     "[DEVICEDLL]\ndir=" + zel::testing::BinaryDir() +
                         "/plugins\n[SYSTEM]\nsizebufferinpoint=1000\nglasses=on\n"
                         "[GRABBER]\npacing=fast\nfastsleep=0\n[SPOT]\nglasses=off\n");
        s_dir->Write("eye.pgm", EyeImage(768, 576));
        s_dir->Write("small.pgm", EyeImage(200, 100));
        std::string csv = "sample,x,y\n";
        for (int i = 0; i < 200; ++i)
            csv += std::to_string(i) + "," + std::to_string(i % 40 * 3) + ",0\n";
        s_dir->Write("samples.csv", csv);
        s_dir->Write("sub/keep", "");
        ::mkfifo(s_dir->File("fifo").c_str(), 0600);
    }
    static void TearDownTestSuite() {
        delete s_dir;
        s_dir = nullptr;
    }
    // Runs zelmora-cli with stdout and stderr together; a command that blocks ends after a
    // minute with status 124, which no case expects.
    static ProgramResult Run(std::string args) {
        for (std::size_t at; (at = args.find("{d}")) != std::string::npos;)
            args.replace(at, 3, s_dir->Path());
        return zel::testing::RunCommand("timeout 60 '" + zel::testing::BinaryDir() +
                                        "/bin/zelmora-cli' --config-dir '" + s_dir->Path() + "' " +
                                        args + " 2>&1 </dev/null");
    }
    static bool HasPrintTest() { return Run("help").out.find("--range") != std::string::npos; }
    static TempDir* s_dir;
};

TempDir* BadInput::s_dir = nullptr;

struct Case {
    std::string args;
    int status;
    std::string says;  // in the error message
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.args;
}

class Refused : public BadInput, public ::testing::WithParamInterface<Case> {};

TEST_P(Refused, WithTheStatusAndAMessageNamingWhatIsWrong) {
    const Case& c = GetParam();
    if (c.args.rfind("print-test", 0) == 0 && !HasPrintTest())
        GTEST_SKIP() << "zelmora-cli built without the print engine";
    const ProgramResult r = Run(c.args);
    EXPECT_EQ(r.status, c.status) << r.out;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
}

constexpr const char* kTrack =
    "track --image {d}/eye.pgm --box 100,100,500,400 --threshold 100 --diameter 120 ";
constexpr const char* kVirtual = "record-virtual --stimulus saccade --samples 20 ";

std::vector<Case> OptionCases() {
    const std::string t = kTrack, v = kVirtual;
    auto c = [](std::string args, int status, const char* says) {
        return Case{std::move(args), status, says};
    };
    return {
        c("config get zelmora.cfg SYSTEM type --max abc", 2, "--max"),
        c("config get zelmora.cfg SYSTEM type --max ''", 2, "--max"),
        c("config get zelmora.cfg SYSTEM type --max 1e20", 2, "--max takes an integer from 1"),
        c(t + "--threshold 999", 2, "--threshold takes an integer from 0 to 255"),
        c(t + "--diameter -2147483648", 2, "--diameter takes an integer from 1 to 768"),
        c(t + "--diameter -20000000", 2, "--diameter"),
        c(t + "--diameter -1", 2, "--diameter"),
        c(t + "--box 100,-20,500,400", 2,
          "--box takes L,T,R,B inside the image (0 <= L < R <= 768, 0 <= T < B <= 576"),
        c(t + "--box -2147483648,0,2147483647,576", 2, "--box"),
        c(t + "--box 0,0,800,600", 2, "--box"),
        c(t + "--box 400,100,100,400", 2, "--box"),
        c("track --image {d}/small.pgm --box 0,0,300,150 --threshold 100 --diameter 90", 2,
          "0 <= L < R <= 200, 0 <= T < B <= 200 frame lines"),
        c(t + "--method fast", 2, "--method takes contour|circle"),
        c(t + "--reject 12", 2, "--reject"),
        c("record --out {d}/r.csv --seconds 0x10", 2, "--seconds takes a number"),
        c("record --out {d}/r.csv --seconds 1x", 2, "--seconds"),
        c("record --out {d}/r.csv --seconds 0.001", 2, "--seconds takes a number from 0.02"),
        c("record --out {d}/r.csv --seconds nan", 2, "--seconds"),
        c("record --out {d}/r.csv --seconds 1 --threshold 999", 2, "--threshold"),
        c("record --out {d}/r.csv --seconds 1 --box 0,-1,10,10", 2, "--box"),
        c("record --out {d}/r.csv --seconds 1 --gaze-h inf", 2, "--gaze-h"),
        c("record --out {d}/r.csv --seconds 1 --eye middle", 2, "--eye takes right|left"),
        c("record --out {d}/r.csv --seconds 1 --source camera", 2, "--source"),
        c(v + "--movement zigzag", 2, "--movement takes sin|lin|saw, not"),
        c(v + "--amplitude nan", 2, "--amplitude takes a number from -180 to 180"),
        c(v + "--amplitude -1e30", 2, "--amplitude"),
        c(v + "--period 0", 2, "--period"),
        c(v + "--chair-amplitude inf", 2, "--chair-amplitude"),
        c(v + "--temperature 1e300", 2, "--temperature"),
        c(v + "--ear middle", 2, "--ear takes right|left"),
        c("record-virtual --stimulus saccade --samples 1e30", 2, "--samples"),
        c("record-virtual --stimulus saccade --seconds 0.001", 2, "--seconds"),
        c("record-virtual --stimulus zigzag", 2, "calib|saccade|pursuit|chair"),
        c(v + "--virtual-patient {d}/samples.csv", 2, "--virtual-patient"),
        c(v + "--virtual-patient {d}/eye.pgm", 2, "not a virtual patient"),
        c("simulate frames --out {d}/x.zvr --seconds 0.001", 2, "--seconds"),
        c("simulate frames --out {d}/x.zvr --seconds 0x10", 2, "--seconds"),
        c("simulate frames --out {d}/x.zvr --seconds 0.03 --fields --gaze-v 1e39", 2, "--gaze-v"),
        c("print-test --pdf {d}/x.pdf --samples {d}/samples.csv --range 1073741824", 2, "--range"),
        c("print-test --pdf {d}/x.pdf --samples {d}/samples.csv --column -1", 2, "--column"),
        c("print-test --pdf {d}/x.pdf --samples {d}/samples.csv --column 3", 2,
          "--column takes a column of the file: 0 to 2"),
        c("patients list --db {d}/p.bdm --now 0x10", 2, "--now"),
        c("device --name VIRTUAL call readval --chair-angle nan", 2, "--chair-angle"),
        c("no-such-command", 2, "unknown command"),
        // Failures of the work.
        c(v + "--device NOPE", 1, "NOPE"),
        c("print-test --pdf {d}/x.pdf --samples {d}/sub", 1, "is not a regular file"),
        c("track --image {d}/sub --box 0,0,10,10 --threshold 1 --diameter 90", 1,
          "is not a regular file"),
    };
}

INSTANTIATE_TEST_SUITE_P(Options, Refused, ::testing::ValuesIn(OptionCases()));

// Every reader of a file given on the command line, with a FIFO, a directory and a device that
// never ends: refused at once, never waited on or read for ever.
std::vector<Case> FileKindCases() {
    std::vector<Case> cases;
    const char* const readers[] = {
        "track --box 0,0,10,10 --threshold 1 --diameter 90 --image ",
        "detect --input ",
        "print-test --pdf {d}/k.pdf --samples ",
        "record --out {d}/k.csv --seconds 1 --settings ",
        "record --out {d}/k.csv --seconds 1 --gaze-script ",
        "record --out {d}/k.csv --seconds 1 --virtual-patient ",
        "record --out {d}/k.csv --seconds 1 --pacing fast --source replay:",
        "simulate frames --out {d}/k.zvr --seconds 0.04 --gaze-script ",
        "record-virtual --stimulus calib --samples 20 --virtual-patient ",
    };
    for (const char* r : readers)
        for (const char* file : {"{d}/fifo", "{d}/sub", "/dev/zero"})
            cases.push_back(Case{std::string(r) + file, 1, "not a regular file"});
    return cases;
}

class NotARegularFile : public BadInput, public ::testing::WithParamInterface<Case> {};

TEST_P(NotARegularFile, IsRefusedWithoutBlocking) {
    const std::string& args = GetParam().args;
    if (args.rfind("print-test", 0) == 0 && !HasPrintTest())
        GTEST_SKIP() << "zelmora-cli built without the print engine";
    const ProgramResult r = Run(args);
    EXPECT_NE(r.status, 0) << r.out;
    EXPECT_NE(r.status, 124) << "blocked: " << r.out;
    // The replay source is a board that cannot start; every other reader says why.
    if (args.find("replay:") == std::string::npos) {
        EXPECT_NE(r.out.find(GetParam().says), std::string::npos) << r.out;
    }
}

INSTANTIATE_TEST_SUITE_P(Readers, NotARegularFile, ::testing::ValuesIn(FileKindCases()));

TEST_F(BadInput, HelpTellsTheExitStatuses) {
    const ProgramResult r = Run("help");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("exit status: 0 success, 1 failure of the work"), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("2 wrong usage, 3 locked by another process, 4 not found"),
              std::string::npos);
}

TEST_F(BadInput, TrackWithABoxInsideTheImageStillWorks) {
    const ProgramResult r = Run(kTrack);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("\"found\":true"), std::string::npos) << r.out;
}

}  // namespace
