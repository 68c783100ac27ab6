#include "sim/patient.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace zel::sim {

namespace {

std::string Trim(const std::string& s) {
    std::size_t a = 0, b = s.size();
    while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
    return s.substr(a, b - a);
}

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool ParseDouble(const std::string& text, double& out) {
    const char* first = text.data();
    const char* last = text.data() + text.size();
    if (first != last && *first == '+') ++first;
    auto r = std::from_chars(first, last, out);
    return r.ec == std::errc() && r.ptr == last;
}

// Each value with the range a patient can have: values beyond would only make the model
// diverge (and a minimum beat above the maximum has no meaning).
struct Field {
    const char* section;
    const char* key;
    double PatientParameters::*value;
    double lo, hi;
};

constexpr double kMaxSpv = 300.0;  // deg/s

const char* const kSections[] = {"patient",     "saccade", "pursuit",   "caloric", "fixation",
                                 "spontaneous", "vor",     "nystagmus", "blink",   "model"};

std::string Number(double v) {
    std::ostringstream o;
    o << v;
    return o.str();
}

const std::vector<Field>& Fields() {
    static const std::vector<Field> fields = {
        {"saccade", "latency", &PatientParameters::saccadeLatency, 0, 5},
        {"saccade", "latency_jitter", &PatientParameters::saccadeLatencyJitter, 0, 1},
        {"saccade", "undershoot", &PatientParameters::saccadeUndershoot, -1, 1},
        {"saccade", "corrective_latency", &PatientParameters::correctiveLatency, 0, 5},
        {"saccade", "corrective_threshold", &PatientParameters::correctiveThreshold, 0, 90},
        {"saccade", "duration_per_degree", &PatientParameters::durationPerDegree, 0, 0.1},
        {"saccade", "duration_intercept", &PatientParameters::durationIntercept, 0, 1},
        {"pursuit", "gain", &PatientParameters::pursuitGain, 0, 2},
        {"pursuit", "latency", &PatientParameters::pursuitLatency, 0, 5},
        {"pursuit", "catchup_threshold", &PatientParameters::catchUpThreshold, 0, 90},
        {"pursuit", "catchup_latency", &PatientParameters::catchUpLatency, 0, 5},
        {"caloric", "latency", &PatientParameters::caloricLatency, 0, 600},
        {"caloric", "culmination", &PatientParameters::caloricCulmination, 0, 600},
        {"caloric", "shape", &PatientParameters::caloricShape, 0.1, 20},
        {"caloric", "peak_right_warm", &PatientParameters::peakRightWarm, -kMaxSpv, kMaxSpv},
        {"caloric", "peak_right_cold", &PatientParameters::peakRightCold, -kMaxSpv, kMaxSpv},
        {"caloric", "peak_left_warm", &PatientParameters::peakLeftWarm, -kMaxSpv, kMaxSpv},
        {"caloric", "peak_left_cold", &PatientParameters::peakLeftCold, -kMaxSpv, kMaxSpv},
        {"caloric", "warm_threshold", &PatientParameters::warmThreshold, 0, 100},
        {"fixation", "index", &PatientParameters::fixationIndex, 0, 2},
        {"spontaneous", "spv", &PatientParameters::spontaneousSpv, -kMaxSpv, kMaxSpv},
        {"vor", "gain", &PatientParameters::vorGain, 0, 2},
        {"vor", "asymmetry", &PatientParameters::vorAsymmetry, -1, 1},
        {"nystagmus", "beat_interval", &PatientParameters::beatInterval, 0.01, 10},
        {"nystagmus", "min_beat", &PatientParameters::minBeat, 0, 90},
        {"nystagmus", "max_beat", &PatientParameters::maxBeat, 0, 90},
        {"blink", "rate", &PatientParameters::blinkRate, 0, 600},
        {"blink", "duration", &PatientParameters::blinkDuration, 0, 10},
        {"model", "step", &PatientParameters::step, 1e-5, 0.02},
    };
    return fields;
}

}  // namespace

std::optional<PatientParameters> ParsePatientParameters(const std::string& text,
                                                        std::string* error) {
    PatientParameters p;
    std::istringstream in(text);
    std::string line, section;
    auto fail = [&](const std::string& why) -> std::optional<PatientParameters> {
        if (error) *error = why;
        return std::nullopt;
    };
    int lineNo = 0;
    bool known = false;  // a section of ours: the file is a patient's
    while (std::getline(in, line)) {
        ++lineNo;
        line = Trim(line);
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        const std::string where = "line " + std::to_string(lineNo);
        if (line.front() == '[') {
            if (line.back() != ']')
                return fail(where + ": not a virtual patient file (a [SECTION] line unclosed)");
            section = Lower(Trim(line.substr(1, line.size() - 2)));
            for (const char* k : kSections) known = known || section == k;
            continue;
        }
        const std::size_t eq = line.find('=');
        // Sections and keys of other programs are left alone; a line that is none of them
        // means the file is something else.
        if (eq == std::string::npos || eq == 0)
            return fail(where + ": not a virtual patient file (neither [SECTION] nor key = value)");
        if (section.empty()) return fail(where + ": a key before any [SECTION]");
        const std::string key = Lower(Trim(line.substr(0, eq)));
        std::string value = Trim(line.substr(eq + 1));
        // A comment may follow the value.
        if (std::size_t c = value.find_first_of(";#"); c != std::string::npos)
            value = Trim(value.substr(0, c));
        if (section == "patient" && key == "name") {
            p.name = value;
            continue;
        }
        double v = 0.0;
        const bool number = ParseDouble(value, v) && std::isfinite(v);
        if (section == "model" && key == "seed") {
            if (!number || v < 0.0 || v > 4294967295.0) return fail("[model] seed: not a number");
            p.seed = static_cast<unsigned>(v);
            continue;
        }
        if (section == "spontaneous" && key.rfind("spv_", 0) == 0) {
            if (!number) return fail("[spontaneous] " + key + ": not a number");
            if (v < -kMaxSpv || v > kMaxSpv)
                return fail("[spontaneous] " + key + ": " + value + " is not within " +
                            Number(-kMaxSpv) + " to " + Number(kMaxSpv));
            p.positionalSpv[PositionKey(Trim(line.substr(0, eq)).substr(4))] = v;
            continue;
        }
        for (const Field& f : Fields()) {
            if (section == f.section && key == f.key) {
                if (!number) return fail("[" + section + "] " + key + ": not a number");
                if (v < f.lo || v > f.hi)
                    return fail("[" + section + "] " + key + ": " + value + " is not within " +
                                Number(f.lo) + " to " + Number(f.hi));
                p.*f.value = v;
            }
        }
    }
    if (!known) return fail("not a virtual patient file: none of its sections");
    if (!(p.step > 0.0 && p.step <= 0.02)) return fail("[model] step: must be in (0, 0.02] s");
    if (p.minBeat > p.maxBeat) return fail("[nystagmus] min_beat: above max_beat");
    return p;
}

std::optional<PatientParameters> LoadPatientFile(const std::string& path, std::string* error) {
    // Only a regular file: opening a FIFO would wait for a writer. (The lab is a shared library
    // of its own and reads without the platform layer.)
    std::error_code ec;
    std::ifstream in;
    if (std::filesystem::is_regular_file(path, ec)) in.open(path, std::ios::binary);
    if (!in.is_open() || !in) {
        if (error)
            *error = "cannot read " + path +
                     (std::filesystem::exists(path, ec) ? ": not a regular file" : "");
        return std::nullopt;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    return ParsePatientParameters(ss.str(), error);
}

}  // namespace zel::sim
