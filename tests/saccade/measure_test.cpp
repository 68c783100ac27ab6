#include "saccade/analysis.h"
#include "saccade/virtualrecording.h"

#include <cmath>
#include <cstdio>
#include <map>

using namespace zel;

namespace {

const std::vector<std::string> kRandom = {
    "5, 14",   "15, 11",  "-15, 13", "10, 11",  "-5, 11",  "-15, 23", "15, 12",  "-5, 12",
    "15, 11",  "-15, 17", "-20, 22", "-15, 17", "-20, 14", "5, 23",   "-10, 13", "5, 15",
    "-15, 16", "10, 13",  "-15, 11", "0, 25",   "15, 20",  "20, 24",  "5, 19",   "-5, 15"};

class Measure : public zel::testing::SaccadeLabTest {};

void Report(const char* what, const saccade::SaccadeAnalysis& an, float f) {
    double lat = 0, prec = 0;
    int valid = 0;
    std::map<int, std::pair<double, int>> peak, mean;
    for (int i = 0; i < an.count; ++i) {
        const auto& r = an.records[i];
        if (!r.Valid()) continue;
        ++valid;
        lat += r.latency;
        prec += r.precision;
        int a = std::abs(r.targetAmplitude);
        peak[a].first += r.peakVelocity;
        peak[a].second++;
        mean[a].first += r.meanVelocity;
        mean[a].second++;
    }
    std::printf("%-10s R=%d valid %d/%d latency %.1f precision %.1f |", what, an.reference, valid,
                an.count, valid ? lat / valid : 0.0, valid ? prec / valid : 0.0);
    for (auto& [a, v] : peak)
        std::printf(" %d:%.0f/%.0f", a, v.first / v.second, mean[a].first / mean[a].second);
    std::printf("\n");
    (void)f;
}

void RunCase(Measure& m, const char* name, sim::PatientParameters p,
             zel::testing::VirtualSaccades& rec) {
    std::printf("== %s\n", name);
    for (int lit = 0; lit < 2; ++lit) {
        saccade::SaccadeInput in{rec.signal.data(), (std::int32_t)rec.signal.size(),
                                 zel::testing::kVirtualFactor, saccade::TargetJumps(rec.events)};
        saccade::SaccadeAnalysis an;
        examination::ZoneList z;
        examination::AddZone(z, 0, in.samples);
        saccade::AnalyseWithZones(in, {}, z, an,
                                  lit ? saccade::LiteralReading() : saccade::SoundReading());
        Report(lit ? "literal" : "sound", an, in.factor);
    }
    (void)m;
    (void)p;
}

TEST_F(Measure, Patients) {
    struct Case {
        const char* name;
        sim::PatientParameters p;
    };
    std::vector<Case> cases;
    sim::PatientParameters d;
    cases.push_back({"default", d});
    sim::PatientParameters nb = d;
    nb.blinkRate = 0;
    cases.push_back({"noblink", nb});
    sim::PatientParameters nj = nb;
    nj.saccadeLatencyJitter = 0;
    cases.push_back({"nojitter", nj});
    sim::PatientParameters s = nb;
    s.saccadeLatency = 0.120;
    cases.push_back({"lat120", s});
    sim::PatientParameters sl = nb;
    sl.durationPerDegree *= 3;
    sl.durationIntercept *= 2;
    cases.push_back({"slow", sl});
    for (auto& c : cases) {
        auto rec = Record(c.p, kRandom, 3000);
        RunCase(*this, c.name, c.p, rec);
        if (std::string(c.name) == "default") {
            // blink artefacts: largest velocities
            std::vector<int> v;
            for (size_t j = 1; j + 1 < rec.signal.size(); ++j)
                v.push_back(std::abs(rec.signal[j + 1] - rec.signal[j]));
            std::sort(v.rbegin(), v.rend());
            std::printf("top velocities:");
            for (int i = 0; i < 15; ++i) std::printf(" %d", v[i]);
            std::printf("\n");
        }
    }
}

}  // namespace
