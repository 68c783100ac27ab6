#include "sim/patient.h"

#include <cctype>
#include <charconv>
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

struct Field {
    const char* section;
    const char* key;
    double PatientParameters::*value;
};

const std::vector<Field>& Fields() {
    static const std::vector<Field> fields = {
        {"saccade", "latency", &PatientParameters::saccadeLatency},
        {"saccade", "latency_jitter", &PatientParameters::saccadeLatencyJitter},
        {"saccade", "undershoot", &PatientParameters::saccadeUndershoot},
        {"saccade", "corrective_latency", &PatientParameters::correctiveLatency},
        {"saccade", "corrective_threshold", &PatientParameters::correctiveThreshold},
        {"saccade", "duration_per_degree", &PatientParameters::durationPerDegree},
        {"saccade", "duration_intercept", &PatientParameters::durationIntercept},
        {"pursuit", "gain", &PatientParameters::pursuitGain},
        {"pursuit", "latency", &PatientParameters::pursuitLatency},
        {"pursuit", "catchup_threshold", &PatientParameters::catchUpThreshold},
        {"pursuit", "catchup_latency", &PatientParameters::catchUpLatency},
        {"caloric", "latency", &PatientParameters::caloricLatency},
        {"caloric", "culmination", &PatientParameters::caloricCulmination},
        {"caloric", "shape", &PatientParameters::caloricShape},
        {"caloric", "peak_right_warm", &PatientParameters::peakRightWarm},
        {"caloric", "peak_right_cold", &PatientParameters::peakRightCold},
        {"caloric", "peak_left_warm", &PatientParameters::peakLeftWarm},
        {"caloric", "peak_left_cold", &PatientParameters::peakLeftCold},
        {"caloric", "warm_threshold", &PatientParameters::warmThreshold},
        {"fixation", "index", &PatientParameters::fixationIndex},
        {"spontaneous", "spv", &PatientParameters::spontaneousSpv},
        {"vor", "gain", &PatientParameters::vorGain},
        {"vor", "asymmetry", &PatientParameters::vorAsymmetry},
        {"nystagmus", "beat_interval", &PatientParameters::beatInterval},
        {"nystagmus", "min_beat", &PatientParameters::minBeat},
        {"nystagmus", "max_beat", &PatientParameters::maxBeat},
        {"blink", "rate", &PatientParameters::blinkRate},
        {"blink", "duration", &PatientParameters::blinkDuration},
        {"model", "step", &PatientParameters::step},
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
    while (std::getline(in, line)) {
        line = Trim(line);
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        if (line.front() == '[') {
            section = Lower(Trim(line.substr(1, line.find(']') - 1)));
            continue;
        }
        const std::size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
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
        const bool number = ParseDouble(value, v);
        if (section == "model" && key == "seed") {
            if (!number || v < 0.0 || v > 4294967295.0) return fail("[model] seed: not a number");
            p.seed = static_cast<unsigned>(v);
            continue;
        }
        if (section == "spontaneous" && key.rfind("spv_", 0) == 0) {
            if (!number) return fail("[spontaneous] " + key + ": not a number");
            p.positionalSpv[PositionKey(Trim(line.substr(0, eq)).substr(4))] = v;
            continue;
        }
        for (const Field& f : Fields()) {
            if (section == f.section && key == f.key) {
                if (!number) return fail("[" + section + "] " + key + ": not a number");
                p.*f.value = v;
            }
        }
    }
    if (!(p.step > 0.0 && p.step <= 0.02)) return fail("[model] step: must be in (0, 0.02] s");
    return p;
}

std::optional<PatientParameters> LoadPatientFile(const std::string& path, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error) *error = "cannot read " + path;
        return std::nullopt;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    return ParsePatientParameters(ss.str(), error);
}

}  // namespace zel::sim
