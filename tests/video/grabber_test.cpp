#include "fixture.h"

#include "platform/sync.h"
#include "sim/simulatedsource.h"
#include "video/imagefile.h"
#include "video/sources.h"

#include <chrono>
#include <filesystem>
#include <set>
#include <thread>

using namespace zel;
using namespace zel::video;
using zel::video::testing::DiscSource;
using zel::video::testing::VideoTest;

namespace {

class Boards : public VideoTest {
protected:
    void SetUp() override {
        VideoTest::SetUp();
        SetFrameSourceFactory([this](int board) -> std::unique_ptr<FrameSource> {
            m_asked.insert(board);
            if (m_missing.count(board)) return nullptr;
            return std::make_unique<DiscSource>();
        });
    }
    std::set<int> m_asked;
    std::set<int> m_missing;
};

struct TypeCase {
    const char* config;
    bool board1;
};

class BoardOne : public Boards, public ::testing::WithParamInterface<TypeCase> {};

TEST_P(BoardOne, StartedOnlyOnBinocular) {
    Config(GetParam().config);
    StartGrabberBoards();
    EXPECT_EQ(m_asked.count(1), GetParam().board1 ? 1u : 0u);
    EXPECT_EQ(core::TestFlag(core::Board1Started), GetParam().board1);
    EXPECT_TRUE(core::TestFlag(core::Board0Started));
    const std::int32_t h1 = Grabber().boards[1];
    StopGrabberBoards();
    if (GetParam().board1) {
        EXPECT_FALSE(DominoStatus(h1).exists);
    }
    EXPECT_FALSE(DominoStatus(Grabber().boards[0]).exists);
    EXPECT_TRUE(m_reports.Reports().empty());
}

INSTANTIATE_TEST_SUITE_P(Types, BoardOne,
                         ::testing::Values(TypeCase{"", false},
                                           TypeCase{"[SYSTEM]\ntype=mono\n", false},
                                           TypeCase{"[SYSTEM]\ntype=bino\n", false},
                                           TypeCase{"[SYSTEM]\ntype=bi\n", true},
                                           TypeCase{"[SYSTEM]\ntype=BI\n", true}));

TEST_F(Boards, MissingBoardZeroIsReportedOnceAndStartGoesOn) {
    m_missing = {0};
    Config("[SYSTEM]\ntype=bi\n");
    StartGrabberBoards();
    EXPECT_EQ(Codes(), std::vector<std::string>{"SYS.DOM.STR.000"});
    EXPECT_FALSE(core::TestFlag(core::Board0Started));
    EXPECT_TRUE(core::TestFlag(core::Board1Started));  // start-up went on
    EXPECT_FALSE(Grabber().started[0]);
    m_reports.Clear();
    StopGrabberBoards();
    EXPECT_TRUE(m_reports.Reports().empty());  // board 0 is not stopped
    EXPECT_FALSE(Grabber().started[1]);
}

TEST_F(Boards, MissingBoardOneIsReported) {
    m_missing = {1};
    Config("[SYSTEM]\ntype=bi\n");
    StartGrabberBoards();
    EXPECT_EQ(Codes(), std::vector<std::string>{"SYS.DOM.STR.001"});
    EXPECT_TRUE(core::TestFlag(core::Board0Started));
    EXPECT_FALSE(core::TestFlag(core::Board1Started));
}

TEST_F(Boards, TwoBuffersSetUpReleaseSetUp) {
    StartGrabberBoards();
    const std::int32_t h = Grabber().boards[0];
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(SetupGrabberBuffers(kFieldTimingSelector, 2, 0, 0, 0));
        EXPECT_EQ(DominoStatus(h).registeredBuffers, 2);
        EXPECT_EQ(DominoStatus(h).listedBuffers, 2);
        for (const GrabberBuffer& b : Grabber().buffers) {
            EXPECT_NE(b.block, nullptr);
            EXPECT_EQ(b.image, b.block.get());
            EXPECT_EQ(b.size, 768u * 288u);
        }
        ReleaseGrabberBuffers(2, 0);
        EXPECT_EQ(DominoStatus(h).registeredBuffers, 0);
        EXPECT_EQ(DominoStatus(h).listedBuffers, 0);
        for (const GrabberBuffer& b : Grabber().buffers) {
            EXPECT_EQ(b.block, nullptr);
            EXPECT_EQ(b.image, nullptr);
        }
    }
    // The frame timing gives one 576-line buffer.
    ASSERT_TRUE(SetupGrabberBuffers(1, 1, 0, 0, 1));
    EXPECT_EQ(Grabber().buffers[0].size, 768u * 576u);
    ReleaseGrabberBuffers(1, 0);
    EXPECT_TRUE(m_reports.Reports().empty());
}

struct FaultCase {
    const char* call;
    const char* code;
};

class SetupFault : public Boards, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(SetupFault, IsReportedAndSetUpGoesOn) {
    StartGrabberBoards();
    FailNextDominoCall(GetParam().call);
    EXPECT_FALSE(SetupGrabberBuffers(kFieldTimingSelector, 2, 0, 0, 0));
    ASSERT_FALSE(m_reports.Reports().empty());
    EXPECT_EQ(Codes().front(), GetParam().code);
}

INSTANTIATE_TEST_SUITE_P(Calls, SetupFault,
                         ::testing::Values(FaultCase{"DominoActivateInputTiming",
                                                     "Cannot activate timing"},
                                           FaultCase{"DominoSelectVideoInput", "SYS.DOM.INI.VIN"},
                                           FaultCase{"DominoSelectSyncInput", "SYS.DOM.INI.SYN"},
                                           FaultCase{"DominoGetImageBufferSize", "SYS.DOM.INI.GBU"},
                                           FaultCase{"DominoSetImageBuffer", "SYS.DOM.SBU.000"},
                                           FaultCase{"DominoSetBufferList", "SYS.DOM.SBL.000"}));

TEST_F(Boards, ActivationFailureIsAPlainMessageBox) {
    StartGrabberBoards();
    FailNextDominoCall("DominoActivateInputTiming");
    SetupGrabberBuffers(kFieldTimingSelector, 2, 0, 0, 0);
    const core::ErrorReport r = m_reports.Reports().at(0);
    EXPECT_EQ(r.caption, "");
    EXPECT_EQ(r.icon, core::ReportIcon::Stop);
    EXPECT_EQ(r.text, "Cannot activate timing");
}

TEST_F(Boards, ReleaseAndStopFaults) {
    StartGrabberBoards();
    SetupGrabberBuffers(kFieldTimingSelector, 2, 0, 0, 0);
    FailNextDominoCall("DominoSetBufferList");
    ReleaseGrabberBuffers(2, 0);
    // The list stays, so both releases are refused too; the blocks are freed all the same.
    EXPECT_EQ(Codes(),
              (std::vector<std::string>{"SYS.DOM.SLS.000", "SYS.DOM.REL.000", "SYS.DOM.REL.000"}));
    EXPECT_EQ(Grabber().buffers[0].block, nullptr);
    m_reports.Clear();
    FailNextDominoCall("DominoReleaseInputTiming");
    FailNextDominoCall("DominoStop");
    StopGrabberBoards();
    EXPECT_EQ(Codes(), (std::vector<std::string>{"SYS.DOM.SLS.090", "SYS.DOM.STP.000"}));
    EXPECT_EQ(m_reports.Reports().back().severity, 2);
}

TEST_F(Boards, GainAndOffsetAreWrittenEvenWhenTheMutexIsHeld) {
    StartGrabberBoards();
    const std::int32_t h = Grabber().boards[0];
    WriteGainOffset(0, 1.5f, -0.25f);
    EXPECT_FLOAT_EQ(DominoStatus(h).gain, 1.5f);
    EXPECT_FLOAT_EQ(DominoStatus(h).offset, -0.25f);
    platform::SystemMutex other("DOMINO0");
    ASSERT_TRUE(other.Lock(1000));
    WriteGainOffset(0, 2.0f, 0.5f);  // waits its 10 ms, then writes
    other.Unlock();
    EXPECT_FLOAT_EQ(DominoStatus(h).gain, 2.0f);
    EXPECT_FLOAT_EQ(DominoStatus(h).offset, 0.5f);
}

TEST_F(Boards, BuffersAlternateAndTheCurrentOneIsBeingFilled) {
    StartGrabberBoards();
    const std::int32_t h = Grabber().boards[0];
    SetupGrabberBuffers(kFieldTimingSelector, 2, 0, 0, 0);
    ASSERT_EQ(DominoAcquire(h, 25, 1), 0);
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(DominoWaitTransferEnd(h), 0);
        std::int32_t current = -1;
        DominoGetCurrentBuffer(h, &current);
        EXPECT_EQ(current, (i + 1) % 2);
    }
    EXPECT_EQ(DominoStatus(h).delivered, 4u);
    EXPECT_EQ(DominoStatus(h).lost, 0u);
    DominoAcquire(h, 0, 0);
    EXPECT_EQ(DominoWaitTransferEnd(h), -1);  // a stopped board wakes its waiter
    ReleaseGrabberBuffers(2, 0);
}

// A source whose every line holds its own number.
class NumberedLines : public FrameSource {
public:
    void Render(std::uint64_t, int lines, std::uint8_t* dst) override {
        for (int r = 0; r < lines; ++r) std::memset(dst + r * 768, r & 0xff, 768);
    }
    bool FastPacing() const override { return true; }
    std::string Describe() const override { return "numbered"; }
};

struct FormatCase {
    int format;
    bool bottomUp;
};
class BufferFormat : public Boards, public ::testing::WithParamInterface<FormatCase> {};

// Format 1, the calibration's, holds the frame bottom-up; format 0 top-down.
TEST_P(BufferFormat, LineOrder) {
    SetFrameSourceFactory([](int) { return std::make_unique<NumberedLines>(); });
    StartGrabberBoards();
    const std::int32_t h = Grabber().boards[0];
    ASSERT_TRUE(SetupGrabberBuffers(1, 1, 0, 0, GetParam().format));
    ASSERT_EQ(DominoAcquire(h, 9, 1), 0);
    while (DominoCheckTransferStatus(h) != 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const std::uint8_t* image = Grabber().buffers[0].image;
    const int first = GetParam().bottomUp ? 575 : 0;
    EXPECT_EQ(image[0], first & 0xff);
    EXPECT_EQ(image[100 * 768 + 5], (GetParam().bottomUp ? 475 : 100) & 0xff);
    DominoAcquire(h, 0, 0);
    ReleaseGrabberBuffers(1, 0);
}
INSTANTIATE_TEST_SUITE_P(Formats, BufferFormat,
                         ::testing::Values(FormatCase{0, false}, FormatCase{1, true}));

// A board at real-time pacing keeps grabbing: a waiter that comes back late gets the latest
// field and the ones it missed count as lost. Only lower bounds are checked, which no delay
// of the machine can break.
class SlowDisc : public DiscSource {
public:
    bool FastPacing() const override { return false; }
};

TEST_F(Boards, LateWaiterLosesFieldsAtRealTimePacing) {
    SetFrameSourceFactory([](int) { return std::make_unique<SlowDisc>(); });
    StartGrabberBoards();
    const std::int32_t h = Grabber().boards[0];
    SetupGrabberBuffers(kFieldTimingSelector, 2, 0, 0, 0);
    ASSERT_EQ(DominoAcquire(h, 25, 1), 0);
    ASSERT_EQ(DominoWaitTransferEnd(h), 0);
    const std::uint64_t before = DominoStatus(h).lost;
    std::this_thread::sleep_for(std::chrono::milliseconds(60));  // three field periods
    ASSERT_EQ(DominoWaitTransferEnd(h), 0);
    EXPECT_GE(DominoStatus(h).lost, before + 2);
    EXPECT_EQ(DominoStatus(h).delivered, 2u);
    DominoAcquire(h, 0, 0);
    ReleaseGrabberBuffers(2, 0);
}

// ---- Sources chosen in [GRABBER] ----

class Sources : public VideoTest {};

TEST_F(Sources, ConfiguredChoice) {
    Config("[GRABBER]\nboard0=none\nboard1=Simulated\n");
    EXPECT_EQ(CreateConfiguredSource(0), nullptr);
    auto sim = CreateConfiguredSource(1);
    ASSERT_NE(sim, nullptr);
    EXPECT_EQ(sim->Describe(), "simulated");
    EXPECT_FALSE(sim->FastPacing());
    Config("[GRABBER]\nboard0=replay:nothing.zvr\npacing=fast\n");
    EXPECT_EQ(CreateConfiguredSource(0), nullptr);  // cannot play: a missing board
    Config("");
    EXPECT_NE(CreateConfiguredSource(0), nullptr);  // the default is the virtual camera
}

TEST_F(Sources, RegisteredKindGetsItsArgumentPacingAndDirectory) {
    SourceRequest asked;
    RegisterFrameSource("probe", [&](const SourceRequest& q) -> std::unique_ptr<FrameSource> {
        asked = q;
        return std::make_unique<DiscSource>();
    });
    Config("[GRABBER]\nboard1=PROBE:eyes/one.zvr\npacing=fast\n");
    ASSERT_NE(CreateConfiguredSource(1), nullptr);
    EXPECT_EQ(asked.board, 1);
    EXPECT_EQ(asked.argument, "eyes/one.zvr");
    EXPECT_TRUE(asked.fast);
    EXPECT_EQ(asked.baseDirectory, m_dir.Path());
    // Given directly, as zelmora-cli record --source does: no directory.
    ASSERT_NE(CreateFrameSource("probe", 0, false), nullptr);
    EXPECT_EQ(asked.argument, "");
    EXPECT_EQ(asked.baseDirectory, "");
    EXPECT_FALSE(asked.fast);
}

TEST_F(Sources, AKindNobodyRegisteredIsAMissingBoard) {
    ResetFrameSources();
    Config("");
    EXPECT_EQ(CreateConfiguredSource(0), nullptr);  // "simulated" is the applications'
    sim::RegisterSimulatedSource();
    EXPECT_NE(CreateConfiguredSource(0), nullptr);
    EXPECT_EQ(CreateFrameSource("simulated:extra", 0, true), nullptr);
    EXPECT_EQ(CreateFrameSource("", 0, true), nullptr);
}

TEST_F(Sources, ReplayPathRelativeToTheConfigurationDirectory) {
    ReplayWriter w;
    ASSERT_TRUE(w.Open(m_dir.File("eye.zvr"), 288));
    ASSERT_TRUE(w.Append(std::vector<std::uint8_t>(768 * 288, 9).data()));
    ASSERT_TRUE(w.Close());
    Config("[GRABBER]\nboard0=Replay:eye.zvr\n");
    auto src = CreateConfiguredSource(0);
    ASSERT_NE(src, nullptr);
    EXPECT_EQ(src->Describe(), "replay:" + m_dir.File("eye.zvr"));
}

// The video calibration's gain and offset reach the picture through the board.
TEST_F(Sources, BoardGainAndOffsetReachTheSimulatedPicture) {
    sim::CameraParams p;
    p.noiseSigma = 0;
    SetFrameSourceFactory([p](int) { return std::make_unique<sim::SimulatedSource>(p, true); });
    StartGrabberBoards();
    const std::int32_t h = Grabber().boards[0];
    SetupGrabberBuffers(kFieldTimingSelector, 2, 0, 0, 0);
    auto grab = [&] {
        DominoAcquire(h, 25, 1);
        EXPECT_EQ(DominoWaitTransferEnd(h), 0);
        DominoAcquire(h, 0, 0);
        std::int32_t current = 0;
        DominoGetCurrentBuffer(h, &current);
        return Grabber().buffers[current == 1 ? 0 : 1].image[144 * 768 + 384];
    };
    const int plain = grab();
    WriteGainOffset(0, 1.0f, 0.2f);
    EXPECT_EQ(grab(), plain + 51);
    ReleaseGrabberBuffers(2, 0);
}

// Images whose every pixel tells its image and line.
std::vector<std::uint8_t> Marked(int image, int lines) {
    std::vector<std::uint8_t> v(768 * lines);
    for (int l = 0; l < lines; ++l) std::memset(v.data() + l * 768, (image * 7 + l) & 0xff, 768);
    return v;
}

struct ReplayCase {
    int fileLines;   // images in the file
    int boardLines;  // timing the board plays them with
    bool directory;
};

class Replay : public VideoTest, public ::testing::WithParamInterface<ReplayCase> {};

TEST_P(Replay, DeliversTheRecordedImages) {
    const ReplayCase c = GetParam();
    std::string path;
    if (c.directory) {
        path = m_dir.File("pgm");
        std::filesystem::create_directories(path);
        for (int i = 0; i < 6; ++i) {
            GreyImage g{768, c.fileLines, Marked(i, c.fileLines)};
            m_dir.Write("pgm/img" + std::to_string(i) + ".pgm", EncodePgm(g));
        }
    } else {
        path = m_dir.File("eye.zvr");
        ReplayWriter w;
        ASSERT_TRUE(w.Open(path, c.fileLines));
        for (int i = 0; i < 6; ++i) ASSERT_TRUE(w.Append(Marked(i, c.fileLines).data()));
        ASSERT_TRUE(w.Close());
    }
    auto src = ReplaySource::Open(path, true);
    ASSERT_NE(src, nullptr);
    EXPECT_EQ(src->Count(), 6u);
    std::vector<std::uint8_t> out(768 * 576);
    for (std::uint64_t n = 0; n < 3; ++n) {
        src->Render(n, c.boardLines, out.data());
        for (int l = 0; l < c.boardLines; l += 41) {
            int image, line;
            if (c.fileLines == c.boardLines) {
                image = static_cast<int>(n), line = l;
            } else if (c.boardLines == 288) {  // a field out of frame n / 2
                image = static_cast<int>(n / 2), line = 2 * l + static_cast<int>(n & 1);
            } else {  // frame n woven from fields 2n and 2n + 1
                image = static_cast<int>(2 * n) + (l & 1), line = l / 2;
            }
            EXPECT_EQ(out[l * 768 + 5], (image * 7 + line) & 0xff)
                << "image " << n << " line " << l;
        }
    }
    src->Render(6, c.fileLines, out.data());  // after the last image: the first again
    EXPECT_EQ(out[768 + 5], 1);
}

INSTANTIATE_TEST_SUITE_P(Formats, Replay,
                         ::testing::Values(ReplayCase{576, 576, false}, ReplayCase{576, 288, false},
                                           ReplayCase{288, 288, false}, ReplayCase{288, 576, false},
                                           ReplayCase{576, 288, true}, ReplayCase{288, 288, true}));

// The header bytes of replay files written by earlier versions.
TEST_F(Sources, ReplayFileHeaderKeepsItsBytes) {
    const std::string path = m_dir.File("eye.zvr");
    {
        ReplayWriter w;
        ASSERT_TRUE(w.Open(path, 288));
        for (int i = 0; i < 3; ++i) ASSERT_TRUE(w.Append(Marked(i, 288).data()));
        ASSERT_TRUE(w.Close());
    }
    const std::string bytes = m_dir.Read("eye.zvr");
    ASSERT_EQ(bytes.size(), kReplayHeaderSize + 3u * 768 * 288);
    static const char* d = "0123456789abcdef";
    std::string hex;
    for (std::size_t i = 0; i < kReplayHeaderSize; ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        hex += {d[c >> 4], d[c & 15]};
    }
    EXPECT_EQ(hex, "5a454c5649443100000300002001000003000000320000000000000000000000");
    EXPECT_EQ(bytes.substr(kReplayHeaderSize + 2 * 768 * 288, 768 * 288),
              std::string(reinterpret_cast<const char*>(Marked(2, 288).data()), 768 * 288));
}

TEST_F(Sources, ReplayRefusesOtherImages) {
    m_dir.Write("bad.zvr", "ZELVID0");
    EXPECT_EQ(ReplaySource::Open(m_dir.File("bad.zvr"), true), nullptr);
    std::filesystem::create_directories(m_dir.File("small"));
    m_dir.Write("small/a.pgm",
                EncodePgm(GreyImage{640, 480, std::vector<std::uint8_t>(640 * 480)}));
    EXPECT_EQ(ReplaySource::Open(m_dir.File("small"), true), nullptr);
    EXPECT_EQ(ReplaySource::Open(m_dir.File("absent"), true), nullptr);
}

TEST(ImageFiles, PngAndPgmRoundTrip) {
    GreyImage g{37, 11, {}};
    for (int i = 0; i < 37 * 11; ++i) g.pixels.push_back(static_cast<std::uint8_t>(i * 13));
    auto png = ParsePng(EncodePng(g));
    ASSERT_TRUE(png);
    EXPECT_EQ(png->pixels, g.pixels);
    auto pgm = ParsePgm(EncodePgm(g));
    ASSERT_TRUE(pgm);
    EXPECT_EQ(pgm->pixels, g.pixels);
    EXPECT_FALSE(ParsePgm("P5\n10 10\n255\nshort"));
    EXPECT_FALSE(ParsePng("\x89PNG\r\n\x1a\nbroken"));
}

// Pixel value = line number, so that each field line tells where it came from.
TEST(ImageFiles, FirstFieldOfAFrameIsItsEvenLinesOfANarrowImagePaddedBright) {
    GreyImage frame{10, 7, {}};
    for (int y = 0; y < 7; ++y) frame.pixels.insert(frame.pixels.end(), 10, std::uint8_t(y));
    int lines = 0;
    std::vector<std::uint8_t> f = FirstFieldOf(frame, &lines);
    ASSERT_EQ(f.size(), 768u * 288u);
    EXPECT_EQ(lines, 7);  // up to 288 lines an image is a field
    EXPECT_EQ(f[3 * 768 + 9], 3);
    EXPECT_EQ(f[3 * 768 + 10], 255);
    EXPECT_EQ(f[7 * 768], 255);

    GreyImage tall{768, 576, {}};
    for (int y = 0; y < 576; ++y) tall.pixels.insert(tall.pixels.end(), 768, std::uint8_t(y % 200));
    f = FirstFieldOf(tall, &lines);
    EXPECT_EQ(lines, 288);
    EXPECT_EQ(f[5 * 768 + 767], 10);
    EXPECT_EQ(f[287 * 768], (2 * 287) % 200);
}

}  // namespace
