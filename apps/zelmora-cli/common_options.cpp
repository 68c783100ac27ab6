#include "common_options.h"

#include "patients/database.h"
#include "platform/files.h"
#include "sim/patient.h"
#include "sim/scriptedgaze.h"

#include <cmath>
#include <optional>
#include <sstream>

namespace zel::cli {

bool ParseInts(const std::string& text, int* out, int n) {
    std::istringstream in(text);
    for (int i = 0; i < n; ++i) {
        if (i > 0 && in.get() != ',') return false;
        if (!(in >> out[i])) return false;
    }
    return in.peek() == EOF;
}

int PatientFileFail(patients::FileStatus st, const std::string& path) {
    if (st == patients::FileStatus::Busy)
        return Fail("database file is locked by another process: " + path, {}, 3);
    return Fail("cannot open or write " + path);
}

bool FindPatient(const std::string& dbPath, const std::string& unique, patients::Patient& out,
                 int& rc) {
    std::vector<patients::Patient> all;
    patients::FileStatus st = patients::ReadAllRecords(dbPath, all);
    if (st != patients::FileStatus::Ok) {
        rc = PatientFileFail(st, dbPath);
        return false;
    }
    for (const patients::Patient& p : all) {
        if (p.record.Unique() == unique) {
            out = p;
            return true;
        }
    }
    rc = Fail("no patient " + unique + " in " + dbPath, {}, 4);
    return false;
}

bool ParseDouble(const std::string& text, double& out) {
    try {
        std::size_t used = 0;
        out = std::stod(text, &used);
        return used == text.size() && std::isfinite(out);
    } catch (...) {
        return false;
    }
}

std::string JsonIntArray(const std::vector<std::int32_t>& values) {
    std::string s = "[";
    for (std::size_t i = 0; i < values.size(); ++i) s += (i ? "," : "") + std::to_string(values[i]);
    return s + "]";
}

std::shared_ptr<sim::GazeSource> GazeFromOptions(const Args& args, std::string& error) {
    if (args.Has("virtual-patient")) {
        const std::string path = args.Get("virtual-patient", "");
        std::string why;
        std::optional<sim::PatientParameters> p = sim::LoadPatientFile(path, &why);
        if (!p) {
            error = "cannot read the virtual patient " + path + (why.empty() ? "" : ": " + why);
            return nullptr;
        }
        return sim::SeatPatient(*p);
    }
    if (args.Has("gaze-script")) {
        const std::string path = args.Get("gaze-script", "");
        std::optional<std::string> text = platform::ReadWholeFile(path);
        std::optional<sim::ScriptedGaze> g = text ? sim::ScriptedGaze::Parse(*text) : std::nullopt;
        if (!g) {
            error = "cannot read a gaze script from " + path;
            return nullptr;
        }
        return std::make_shared<sim::ScriptedGaze>(std::move(*g));
    }
    double h = 0, v = 0;
    if ((args.Has("gaze-h") && !ParseDouble(args.Get("gaze-h", ""), h)) ||
        (args.Has("gaze-v") && !ParseDouble(args.Get("gaze-v", ""), v))) {
        error = "--gaze-h and --gaze-v take degrees";
        return nullptr;
    }
    sim::EyeState e;
    e.horizontalDeg = static_cast<float>(h);
    e.verticalDeg = static_cast<float>(v);
    return std::make_shared<sim::FixedGaze>(e);
}

}  // namespace zel::cli
