#include "sim/camera.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace zel::sim {

namespace {

constexpr int kMaxSubsamples = 8;

std::uint64_t SplitMix(std::uint64_t x) {
    x += 0x9e3779b97f4a7c15ULL;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

// A column or line for any value the parameters or the gaze can give: not a number and values
// far off the picture end just outside it, where a plain conversion would be undefined.
int Pixel(double v) {
    return v >= -1.0 ? (v <= kCameraWidth ? static_cast<int>(v) : kCameraWidth) : -1;
}

// A pupil position the picture can hold: a gaze far off (or not a number) puts the pupil
// beyond the frame's edge, out of sight.
double Position(double v) {
    return v >= -kCameraWidth ? (v <= 2.0 * kCameraWidth ? v : 2.0 * kCameraWidth) : -kCameraWidth;
}

inline float Coverage(float signedDistance, float edge) {
    // Fraction of the pixel inside the shape for an edge of the given softness.
    const float c = 0.5f - signedDistance / edge;
    return c < 0.0f ? 0.0f : (c > 1.0f ? 1.0f : c);
}

}  // namespace

struct VirtualCamera::FieldState {
    std::uint64_t field = 0;
    int subsamples = 1;
    float px[kMaxSubsamples];
    float py[kMaxSubsamples];
    float pupilR = 0.0f;
    float irisX = 0.0f, irisY = 0.0f, irisR = 0.0f;
    int glints = 0;
    float gx[2], gy[2];
    bool blink = false;
    float upper[kCameraWidth];
    float lower[kCameraWidth];
};

VirtualCamera::VirtualCamera(CameraParams params, GazeFn gaze)
    : m_params(params), m_gaze(std::move(gaze)), m_lashLength(kCameraWidth, 0.0f) {
    if (!m_gaze) m_gaze = [](double t) { return Lab().EyeAt(t); };
    // The lashes are fixed to the lid: drawn once from the seed.
    std::uint64_t r = SplitMix(m_params.seed ^ 0x1a5bULL);
    const int n = std::clamp(m_params.lashCount, 0, kCameraWidth);
    for (int i = 0; i < n; ++i) {
        r = SplitMix(r);
        const double span = 2.0 * m_params.irisRadius * 1.3;
        const double base = m_params.centreX - span / 2 + (n > 1 ? span * i / (n - 1) : span / 2);
        const double x = base + static_cast<double>(r % 7) - 3.0;
        const double len =
            m_params.lashLength * (0.6 + 0.6 * static_cast<double>((r >> 8) % 100) / 100.0);
        const int w = std::clamp(Pixel(m_params.lashWidth + 0.5), 1, kCameraWidth);
        for (int c = 0; c < w; ++c) {
            const int col = Pixel(x) + c;
            if (col >= 0 && col < kCameraWidth)
                m_lashLength[col] = std::max(m_lashLength[col], static_cast<float>(len));
        }
    }
    UpdateLut();
}

void VirtualCamera::SetGainOffset(float gain, float offset) {
    m_gain.store(gain);
    m_offset.store(offset);
}

void VirtualCamera::UpdateLut() {
    const float g = m_gain.load(), o = m_offset.load();
    if (g == m_lutGain && o == m_lutOffset) return;
    m_lutGain = g;
    m_lutOffset = o;
    for (int i = 0; i < static_cast<int>(m_lut.size()); ++i) {
        const int level = std::min(i, 255);
        const float v = static_cast<float>(level) * g + o * 255.0f;
        // A gain or offset that is not a number gives black, as an unusable board would.
        m_lut[i] = static_cast<std::uint8_t>(std::clamp(Pixel(std::round(v)), 0, 255));
    }
}

double VirtualCamera::PupilX(const EyeState& e) const {
    return m_params.centreX + m_params.pixelsPerDegreeH * e.horizontalDeg;
}

double VirtualCamera::PupilY(const EyeState& e) const {
    return m_params.centreY - m_params.pixelsPerDegreeV * e.verticalDeg;
}

FieldTruth VirtualCamera::LastTruth() const {
    std::lock_guard lock(m_truthMutex);
    return m_truth;
}

void VirtualCamera::PrepareField(std::uint64_t field, FieldState& st) {
    const CameraParams& p = m_params;
    const double t = m_timeBase + static_cast<double>(field) * kFieldSeconds;
    const double exposure = std::clamp(p.exposureMs, 0.0, 19.0) / 1000.0;
    // The image integrates the eye over the exposure that ends at the field's time.
    const EyeState e0 = m_gaze(std::max(0.0, t - exposure));
    const EyeState e1 = exposure > 0.0 ? m_gaze(t) : e0;
    const double x0 = Position(PupilX(e0)), y0 = Position(PupilY(e0)), x1 = Position(PupilX(e1)),
                 y1 = Position(PupilY(e1));
    const double travel = std::hypot(x1 - x0, y1 - y0);
    st.field = field;
    st.subsamples = travel < 0.5 ? 1
                    : travel >= kMaxSubsamples
                        ? kMaxSubsamples
                        : std::min(kMaxSubsamples, static_cast<int>(std::ceil(travel)) + 1);
    for (int k = 0; k < st.subsamples; ++k) {
        const double f = st.subsamples == 1 ? 0.5 : static_cast<double>(k) / (st.subsamples - 1);
        st.px[k] = static_cast<float>(x0 + (x1 - x0) * f);
        st.py[k] = static_cast<float>(y0 + (y1 - y0) * f);
    }
    const double cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
    st.pupilR = static_cast<float>(
        std::min<double>(p.pupilRadius * std::max(0.1f, e1.pupilScale), kCameraWidth));
    st.irisX = static_cast<float>(x1);
    st.irisY = static_cast<float>(y1);
    st.irisR = static_cast<float>(p.irisRadius);
    st.blink = e1.blink;
    st.glints = std::clamp(p.glintCount, 0, 2);
    const double fx = p.centreX + (x1 - p.centreX) * p.glintFollow;
    const double fy = p.centreY + (y1 - p.centreY) * p.glintFollow;
    st.gx[0] = static_cast<float>(fx + p.glint1X);
    st.gy[0] = static_cast<float>(fy + p.glint1Y);
    st.gx[1] = static_cast<float>(fx + p.glint2X);
    st.gy[1] = static_cast<float>(fy + p.glint2Y);
    const double dy = y1 - p.centreY;
    for (int x = 0; x < kCameraWidth; ++x) {
        const double dx = x - p.centreX;
        const double up = p.centreY + dy * p.lidFollow - p.lidGap + p.lidCurve * dx * dx;
        const double lo = p.centreY + dy * 0.3 + p.lowerLidGap - 0.8 * p.lidCurve * dx * dx;
        st.lower[x] = static_cast<float>(lo);
        st.upper[x] = static_cast<float>(st.blink ? std::max(up, lo) : up);
    }
    std::lock_guard lock(m_truthMutex);
    m_truth.field = field;
    m_truth.x = cx;
    m_truth.y = cy;
    m_truth.radius = st.pupilR;
    m_truth.pupilVisible = !st.blink;
}

void VirtualCamera::RenderLine(const FieldState& st, int frameLine, std::uint8_t* dst) const {
    const CameraParams& p = m_params;
    const float y = static_cast<float>(frameLine);
    const float edge = static_cast<float>(1.0 + std::max(0.0, p.edgeBlur));
    const float sclera = static_cast<float>(p.scleraGrey), iris = static_cast<float>(p.irisGrey),
                pupil = static_cast<float>(p.pupilGrey), skin = static_cast<float>(p.skinGrey),
                lash = static_cast<float>(p.lashGrey), glint = static_cast<float>(p.glintGrey);
    const float noise = static_cast<float>(p.noiseSigma * std::sqrt(3.0) / 255.0);
    std::uint64_t state =
        SplitMix((static_cast<std::uint64_t>(p.seed) << 32) ^
                 SplitMix(st.field * 1024 + static_cast<std::uint64_t>(frameLine)));
    std::uint32_t rng = static_cast<std::uint32_t>(state) | 1u;

    // Columns where the iris and the pupil can reach on this line.
    auto span = [&](float cy, float r, int& lo, int& hi, float cx) {
        const float dy = y - cy;
        const float rr = r + edge + 1.0f;
        if (std::fabs(dy) >= rr) {
            lo = 1;
            hi = 0;
            return;
        }
        const float half = std::sqrt(rr * rr - dy * dy);
        lo = std::max(0, Pixel(std::floor(cx - half)));
        hi = std::min(kCameraWidth - 1, Pixel(std::ceil(cx + half)));
    };
    int irisLo, irisHi, pupLo = kCameraWidth, pupHi = -1;
    span(st.irisY, st.irisR, irisLo, irisHi, st.irisX);
    for (int k = 0; k < st.subsamples; ++k) {
        int lo, hi;
        span(st.py[k], st.pupilR, lo, hi, st.px[k]);
        if (lo <= hi) {
            pupLo = std::min(pupLo, lo);
            pupHi = std::max(pupHi, hi);
        }
    }
    const float invK = 1.0f / static_cast<float>(st.subsamples);
    const float gr = static_cast<float>(p.glintRadius);

    for (int x = 0; x < kCameraWidth; ++x) {
        const float fx = static_cast<float>(x);
        float v = sclera;
        if (x >= irisLo && x <= irisHi) {
            const float d = std::hypot(fx - st.irisX, y - st.irisY) - st.irisR;
            v += (iris - sclera) * Coverage(d, edge);
        }
        if (x >= pupLo && x <= pupHi) {
            float c = 0.0f;
            for (int k = 0; k < st.subsamples; ++k)
                c += Coverage(std::hypot(fx - st.px[k], y - st.py[k]) - st.pupilR, edge);
            v += (pupil - v) * c * invK;
        }
        for (int g = 0; g < st.glints; ++g) {
            if (std::fabs(fx - st.gx[g]) < gr + 2.0f && std::fabs(y - st.gy[g]) < gr + 2.0f) {
                const float d = std::hypot(fx - st.gx[g], y - st.gy[g]) - gr;
                v += (glint - v) * Coverage(d, 1.0f);
            }
        }
        const float up = st.upper[x], lo = st.lower[x];
        const float len = m_lashLength[x];
        if (len > 0.0f && y > up && y < up + len) v += (lash - v) * 0.9f;
        v += (skin - v) * Coverage(y - up, edge);  // above the upper lid edge
        v += (skin - v) * Coverage(lo - y, edge);  // below the lower lid edge
        // Sensor noise: four uniform bytes make a near-Gaussian sample.
        rng ^= rng << 13;
        rng ^= rng >> 17;
        rng ^= rng << 5;
        const int sum = static_cast<int>((rng & 0xff) + ((rng >> 8) & 0xff) + ((rng >> 16) & 0xff) +
                                         (rng >> 24)) -
                        510;
        v += static_cast<float>(sum) * noise;
        dst[x] = m_lut[static_cast<std::size_t>(std::clamp(Pixel(v + 0.5f), 0, 255))];
    }
}

void VirtualCamera::RenderField(std::uint64_t field, std::uint8_t* dst) {
    UpdateLut();
    FieldState st;
    PrepareField(field, st);
    const int parity = static_cast<int>(field & 1);
    for (int r = 0; r < kCameraFieldLines; ++r)
        RenderLine(st, 2 * r + parity, dst + static_cast<std::ptrdiff_t>(r) * kCameraWidth);
}

void VirtualCamera::RenderFrame(std::uint64_t frame, std::uint8_t* dst) {
    UpdateLut();
    FieldState st;
    for (int parity = 0; parity < 2; ++parity) {
        PrepareField(2 * frame + static_cast<std::uint64_t>(parity), st);
        for (int r = 0; r < kCameraFieldLines; ++r) {
            const int line = 2 * r + parity;
            RenderLine(st, line, dst + static_cast<std::ptrdiff_t>(line) * kCameraWidth);
        }
    }
}

CameraParams ParseCameraParams(const std::string& text) {
    CameraParams p;
    struct D {
        const char* key;
        double* v;
    };
    struct I {
        const char* key;
        int* v;
    };
    const D doubles[] = {{"pixels_per_degree_h", &p.pixelsPerDegreeH},
                         {"pixels_per_degree_v", &p.pixelsPerDegreeV},
                         {"centre_x", &p.centreX},
                         {"centre_y", &p.centreY},
                         {"pupil_radius", &p.pupilRadius},
                         {"iris_radius", &p.irisRadius},
                         {"glint_radius", &p.glintRadius},
                         {"glint1_x", &p.glint1X},
                         {"glint1_y", &p.glint1Y},
                         {"glint2_x", &p.glint2X},
                         {"glint2_y", &p.glint2Y},
                         {"glint_follow", &p.glintFollow},
                         {"lid_gap", &p.lidGap},
                         {"lid_follow", &p.lidFollow},
                         {"lid_curve", &p.lidCurve},
                         {"lower_lid_gap", &p.lowerLidGap},
                         {"lash_length", &p.lashLength},
                         {"lash_width", &p.lashWidth},
                         {"noise", &p.noiseSigma},
                         {"blur", &p.edgeBlur},
                         {"exposure_ms", &p.exposureMs}};
    const I ints[] = {{"pupil_grey", &p.pupilGrey},   {"iris_grey", &p.irisGrey},
                      {"sclera_grey", &p.scleraGrey}, {"skin_grey", &p.skinGrey},
                      {"lash_grey", &p.lashGrey},     {"glint_grey", &p.glintGrey},
                      {"glints", &p.glintCount},      {"lashes", &p.lashCount}};
    auto lower = [](std::string s) {
        for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    auto trim = [](std::string s) {
        const auto b = s.find_first_not_of(" \t\r");
        const auto e = s.find_last_not_of(" \t\r");
        return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
    };
    std::istringstream in(text);
    std::string line;
    bool inCamera = false;
    while (std::getline(in, line)) {
        line = trim(line);
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        if (line[0] == '[') {
            inCamera = lower(line) == "[camera]";
            continue;
        }
        if (!inCamera) continue;
        const auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = lower(trim(line.substr(0, eq)));
        const std::string value = trim(line.substr(eq + 1));
        // Independent of the process locale: the workstation runs with a French one.
        double v = 0.0;
        const char* first = value.c_str();
        if (*first == '+') ++first;
        if (std::from_chars(first, value.c_str() + value.size(), v).ec != std::errc()) continue;
        if (key == "seed") {
            if (v >= 0.0 && v <= 4294967295.0) p.seed = static_cast<std::uint32_t>(v);
            continue;
        }
        // Values no picture has (not a number, beyond a million pixels or grey levels) keep
        // the default, as a value that is not a number does.
        if (!(std::fabs(v) <= 1e6)) continue;
        for (const D& d : doubles)
            if (key == d.key) *d.v = v;
        for (const I& i : ints)
            if (key == i.key) *i.v = static_cast<int>(v);
    }
    return p;
}

}  // namespace zel::sim
