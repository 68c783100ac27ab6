// The eye video: what writing it costs and what it weighs, and how fast a stored one is read.
//  - encoding cost per field (768 x 288, FFV1 on the writer's one thread), on virtual-camera
//    fields with sensor noise 2 (the default) and without noise; the file's size per minute
//    of video (50 fields a second, the same pixels as 768 x 576 grey frames at 25 a second);
//  - replay: reading the next field, and seeking to a random field of a one-minute video.
#include "sim/camera.h"
#include "video/videofile.h"

#include "scratchdir.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <random>
#include <vector>

namespace {

using namespace zel;

constexpr int kFieldsPerMinute = 3000;

// Fields of an eye in a slow nystagmus-like sweep, as the virtual camera renders them.
std::vector<std::vector<std::uint8_t>> Fields(int count, double noise) {
    sim::CameraParams params;
    params.noiseSigma = noise;
    sim::VirtualCamera camera(params, [](double t) {
        sim::EyeState e;
        e.horizontalDeg = static_cast<float>(10.0 * std::sin(2.0 * t));
        e.verticalDeg = static_cast<float>(3.0 * std::cos(1.3 * t));
        return e;
    });
    std::vector<std::vector<std::uint8_t>> out(static_cast<std::size_t>(count),
                                               std::vector<std::uint8_t>(768 * 288));
    for (int n = 0; n < count; ++n)
        camera.RenderField(static_cast<std::uint64_t>(n), out[n].data());
    return out;
}

void BM_EncodeField(benchmark::State& state) {
    const double noise = static_cast<double>(state.range(0));
    const int count = 250;
    const auto fields = Fields(count, noise);
    bench::ScratchDir dir;
    const std::string path = dir.Path() + "/bench.mkv";
    std::uintmax_t bytes = 0;
    for (auto _ : state) {
        video::VideoWriter writer(static_cast<std::size_t>(count));
        std::string why;
        if (!writer.Open(path, why)) {
            state.SkipWithError(why.c_str());
            return;
        }
        for (int n = 0; n < count; ++n) writer.OnStoredField(n, fields[n].data(), 0, 0);
        if (!writer.Close()) state.SkipWithError("the video is not complete");
        bytes = std::filesystem::file_size(path);
    }
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["s_per_field"] =
        benchmark::Counter(static_cast<double>(state.iterations() * count),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["MB_per_minute"] =
        static_cast<double>(bytes) / count * kFieldsPerMinute / (1024.0 * 1024.0);
}
BENCHMARK(BM_EncodeField)->Arg(2)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// A one-minute video, written once for the replay benchmarks.
const std::string& MinuteVideo() {
    static bench::ScratchDir dir;
    static const std::string path = [] {
        const std::string p = dir.Path() + "/minute.mkv";
        const auto fields = Fields(100, 2.0);
        video::VideoWriter writer;
        writer.SetWaitForRoom(true);
        std::string why;
        if (writer.Open(p, why)) {
            for (int n = 0; n < kFieldsPerMinute; ++n)
                writer.OnStoredField(n, fields[static_cast<std::size_t>(n) % fields.size()].data(),
                                     0, 0);
            writer.Close();
        }
        return p;
    }();
    return path;
}

std::unique_ptr<video::VideoReader> OpenMinuteVideo(benchmark::State& state) {
    std::string why;
    auto reader = video::VideoReader::Open(MinuteVideo(), why);
    if (!reader) state.SkipWithError(why.c_str());
    return reader;
}

void BM_ReplayNextField(benchmark::State& state) {
    auto reader = OpenMinuteVideo(state);
    if (!reader) return;
    std::vector<std::uint8_t> field(768 * 288);
    std::int64_t n = 0;
    for (auto _ : state) {
        if (!reader->Read(n, field.data())) {
            state.SkipWithError("cannot read");
            return;
        }
        n = (n + 1) % kFieldsPerMinute;
        if (n == 0) reader->Read(0, field.data());
    }
}
BENCHMARK(BM_ReplayNextField)->Unit(benchmark::kMillisecond);

void BM_ReplaySeekField(benchmark::State& state) {
    auto reader = OpenMinuteVideo(state);
    if (!reader) return;
    std::vector<std::uint8_t> field(768 * 288);
    std::mt19937 random(20261218);
    std::uniform_int_distribution<std::int64_t> pick(0, kFieldsPerMinute - 1);
    for (auto _ : state) {
        if (!reader->Read(pick(random), field.data())) {
            state.SkipWithError("cannot seek");
            return;
        }
    }
}
BENCHMARK(BM_ReplaySeekField)->Unit(benchmark::kMillisecond);

void BM_OpenVideo(benchmark::State& state) {
    const std::string& path = MinuteVideo();
    for (auto _ : state) {
        std::string why;
        auto reader = video::VideoReader::Open(path, why);
        benchmark::DoNotOptimize(reader.get());
    }
}
BENCHMARK(BM_OpenVideo)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
