// The pupil tracker on virtual-camera fields with the largest box (530 x 380):
//  - time per field, both methods: median and 99th percentile, and as a fraction of the 20 ms
//    field period;
//  - accuracy against the camera's ground truth over sweeps of gaze, sensor noise, corneal
//    reflections and lid height: mean and 95th-percentile error in pixels, and fields missed.
#include "sim/camera.h"
#include "video/tracker.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>
#include <vector>

namespace {

using namespace zel;

constexpr int kL = 119, kT = 98, kR = 649, kB = 478;  // 530 x 380
constexpr int kThreshold = 65, kDiameter = 120;

struct Rendered {
    std::vector<std::uint8_t> field;
    sim::FieldTruth truth;
};

sim::VirtualCamera::GazeFn Fixed(double h, double v) {
    sim::EyeState e;
    e.horizontalDeg = static_cast<float>(h);
    e.verticalDeg = static_cast<float>(v);
    return [e](double) { return e; };
}

Rendered Render(const sim::CameraParams& p, double h, double v, std::uint64_t n) {
    sim::VirtualCamera cam(p, Fixed(h, v));
    Rendered r;
    r.field.resize(768 * 288);
    cam.RenderField(n, r.field.data());
    r.truth = cam.LastTruth();
    return r;
}

const video::TrackerParameters& Params() {
    static const video::TrackerParameters p =
        video::PrepareTracking(kL, kT, kR, kB, kDiameter, kThreshold);
    return p;
}

const std::uint8_t* BoxOf(const Rendered& r) {
    return r.field.data() + (kT / 2) * 768 + kL;
}

double Percentile(std::vector<double> v, double q) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    const std::size_t i = static_cast<std::size_t>(std::ceil(q / 100.0 * v.size())) - 1;
    return v[std::min(i, v.size() - 1)];
}

void BM_TrackField(benchmark::State& state) {
    const auto method = static_cast<std::uint8_t>(state.range(0));
    // 200 fields at random gaze positions within +-15 deg by +-9 deg.
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> h(-15, 15), v(-9, 9);
    std::vector<Rendered> fields;
    for (int i = 0; i < 200; ++i) fields.push_back(Render(sim::CameraParams{}, h(rng), v(rng), i));
    std::vector<double> us;
    us.reserve(1 << 20);
    std::size_t i = 0;
    for (auto _ : state) {
        const Rendered& f = fields[i++ % fields.size()];
        const auto t0 = std::chrono::steady_clock::now();
        video::TrackResult r = video::TrackPupil(Params(), BoxOf(f), nullptr, method, 0);
        const auto t1 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(r);
        const double d = std::chrono::duration<double, std::micro>(t1 - t0).count();
        state.SetIterationTime(d / 1e6);
        if (us.size() < us.capacity()) us.push_back(d);
    }
    const double p50 = Percentile(us, 50), p99 = Percentile(us, 99);
    state.counters["median_us"] = p50;
    state.counters["p99_us"] = p99;
    state.counters["median_pct_field"] = p50 / 20000.0 * 100.0;
    state.counters["p99_pct_field"] = p99 / 20000.0 * 100.0;
    state.SetLabel(method == video::kContourMethod ? "contour" : "circle-fit");
}
BENCHMARK(BM_TrackField)->Arg(video::kContourMethod)->Arg(video::kCircleFitMethod)->UseManualTime();

// The virtual camera's cost per field (it renders on the acquisition thread's wait).
void BM_RenderField(benchmark::State& state) {
    sim::VirtualCamera cam({}, [](double t) {
        sim::EyeState e;
        e.horizontalDeg = static_cast<float>(10 * std::sin(t));
        return e;
    });
    std::vector<std::uint8_t> f(768 * 288);
    std::uint64_t n = 0;
    for (auto _ : state) {
        cam.RenderField(n++, f.data());
        benchmark::DoNotOptimize(f.data());
    }
}
BENCHMARK(BM_RenderField)->Unit(benchmark::kMicrosecond);

enum Sweep { kGaze, kNoise, kGlints, kLid, kAll };

std::vector<sim::CameraParams> Variants(Sweep s) {
    std::vector<sim::CameraParams> out;
    const sim::CameraParams base;
    auto add = [&](auto change) {
        sim::CameraParams p = base;
        change(p);
        out.push_back(p);
    };
    if (s == kGaze || s == kAll) add([](sim::CameraParams&) {});
    if (s == kNoise || s == kAll)
        for (double n : {0.0, 1.0, 4.0, 8.0}) add([n](sim::CameraParams& p) { p.noiseSigma = n; });
    if (s == kGlints || s == kAll) {
        add([](sim::CameraParams& p) { p.glintCount = 0; });
        // Inside the pupil, on its edge, just outside it, and one below.
        add([](sim::CameraParams& p) {
            p.glint1X = -12, p.glint1Y = -10, p.glint2X = 14, p.glint2Y = -8;
        });
        add([](sim::CameraParams& p) {
            p.glint1X = -40, p.glint1Y = 0, p.glint2X = 40, p.glint2Y = 0;
        });
        add([](sim::CameraParams& p) {
            p.glint1X = -30, p.glint1Y = -36, p.glint2X = 34, p.glint2Y = -34;
        });
        add([](sim::CameraParams& p) { p.glint1X = 0, p.glint1Y = 38, p.glintCount = 1; });
    }
    if (s == kLid || s == kAll)
        // The lid from well above the pupil down to cutting its top by ~15 pixels.
        for (double gap : {120.0, 85.0, 65.0, 55.0, 45.0, 35.0})
            add([gap](sim::CameraParams& p) { p.lidGap = gap; });
    return out;
}

void BM_Accuracy(benchmark::State& state) {
    const auto method = static_cast<std::uint8_t>(state.range(0));
    const auto sweep = static_cast<Sweep>(state.range(1));
    std::vector<double> err;
    int missed = 0, fields = 0;
    for (auto _ : state) {
        err.clear();
        missed = fields = 0;
        std::uint64_t n = 0;
        for (const sim::CameraParams& p : Variants(sweep)) {
            for (double h = -15; h <= 15; h += 2.5)
                for (double v = -9; v <= 9; v += 3) {
                    const Rendered f = Render(p, h + 0.13 * (n % 7), v + 0.11 * (n % 5), n);
                    ++n;
                    ++fields;
                    const video::TrackResult r =
                        video::TrackPupil(Params(), BoxOf(f), nullptr, method, 0);
                    if (r.rawX == 0 || r.rawY == 0) {
                        ++missed;
                        continue;
                    }
                    const int parity = static_cast<int>(f.truth.field & 1);
                    const double ex = r.rawX / 8.0 - (f.truth.x - kL);
                    const double ey = r.rawY / 8.0 - (f.truth.y - (2 * (kT / 2) + parity));
                    err.push_back(std::hypot(ex, ey));
                }
        }
    }
    double sum = 0;
    for (double e : err) sum += e;
    state.counters["mean_px"] = err.empty() ? 0 : sum / err.size();
    state.counters["p95_px"] = Percentile(err, 95);
    state.counters["max_px"] = Percentile(err, 100);
    state.counters["fields"] = fields;
    state.counters["missed"] = missed;
    static const char* const kSweeps[] = {"gaze", "noise", "glints", "lid", "all"};
    state.SetLabel(std::string(method == video::kContourMethod ? "contour " : "circle-fit ") +
                   kSweeps[sweep]);
}
BENCHMARK(BM_Accuracy)
    ->ArgsProduct({{video::kContourMethod, video::kCircleFitMethod},
                   {kGaze, kNoise, kGlints, kLid, kAll}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
