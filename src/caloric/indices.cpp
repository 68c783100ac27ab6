#include "caloric/indices.h"

#include "display/graph.h"

#include <cmath>

namespace zel::caloric {
namespace {

// (x - y) / (x + y) x 100 in single precision; none for two sums of 0.
std::optional<float> Index(float x, float y) {
    const float sum = x + y;
    if (!(sum != 0.0f)) return std::nullopt;
    return (x - y) / sum * 100.0f;
}

std::string Percent(const std::optional<float>& v, const char* positive, const char* negative) {
    if (!v) return kNoFigure;
    return display::FormatFixed(std::fabs(*v), 0) + " % " + (*v >= 0.0f ? positive : negative);
}

}  // namespace

CaloricFigures CaloricIndices(const CaloricAnalysis& a) {
    std::array<float, kIrrigations> f{}, v{};
    for (int i = 0; i < kIrrigations; ++i) {
        if (!a.Present(i)) continue;
        f[static_cast<std::size_t>(i)] =
            std::fabs(static_cast<float>(a.culminationFrequency[static_cast<std::size_t>(i)]));
        v[static_cast<std::size_t>(i)] =
            std::fabs(a.culminationVelocity[static_cast<std::size_t>(i)]);
    }
    CaloricFigures r;
    r.reflectivityRightF = f[0] + f[1];
    r.reflectivityLeftF = f[2] + f[3];
    r.reflectivityRightV = v[0] + v[1];
    r.reflectivityLeftV = v[2] + v[3];
    r.asymmetryF = Index(r.reflectivityRightF, r.reflectivityLeftF);
    r.asymmetryV = Index(r.reflectivityRightV, r.reflectivityLeftV);
    r.preponderanceF = Index(f[0] + f[3], f[1] + f[2]);
    r.preponderanceV = Index(v[0] + v[3], v[1] + v[2]);
    r.thermalV = Index(v[0] + v[2], v[1] + v[3]);
    for (int i = 0; i < kIrrigations; ++i) {
        if (!a.Present(i) || !a.culminationFound[static_cast<std::size_t>(i)]) continue;
        r.latency[static_cast<std::size_t>(i)] = (a.culminationTime[static_cast<std::size_t>(i)] -
                                                  a.FirstEvent(i, examination::kEventIrrigation)) /
                                                 50;
    }
    return r;
}

const char* ReflectivityClass(float sum) {
    if (sum < 5.0f) return "Aréflexie";
    if (sum < 30.0f) return "Hyporéflexie";
    if (sum < 122.0f) return "Normale";
    return "Hyperéflexie";
}

std::string ReflectivityText(bool right, float sum) {
    return std::string(right ? "Droite " : "Gauche ") + display::FormatFixed(sum, 0);
}

std::string AsymmetryText(const std::optional<float>& a) {
    return Percent(a, " Gauche", " Droite");
}

std::string PreponderanceText(const std::optional<float>& p) {
    return Percent(p, " Droite", " Gauche");
}

std::string ThermalText(const std::optional<float>& t) {
    return Percent(t, " Chaude", " Froide");
}

}  // namespace zel::caloric
