// The virtual lab's readers of outside text under the bounded fuzzer: virtual patient files
// (then the patient followed for a while and filmed), camera parameters and gaze scripts.
#include "fuzz/fuzz.h"

#include "common/tempdir.h"
#include "sim/camera.h"
#include "sim/control.h"
#include "sim/patient.h"
#include "sim/scriptedgaze.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <vector>

namespace {

namespace sim = zel::sim;

std::vector<std::string> ShippedPatients() {
    std::vector<std::string> out;
    for (const char* f : {"normal.cfg", "canal-paresis-right.cfg", "preponderance.cfg",
                          "canal-paresis-right-30.cfg", "preponderance-35.cfg"}) {
        std::ifstream in(zel::testing::SourceDir() + "/plugins/virtual/patients/" + f);
        std::ostringstream ss;
        ss << in.rdbuf();
        out.push_back(ss.str());
    }
    return out;
}

// A patient the file accepts can be followed and filmed: its parameters keep the model finite
// and every conversion to pixels defined.
TEST(Fuzz, VirtualPatientFiles) {
    sim::LabControl lab;
    sim::TargetMotion square;
    square.kind = sim::TargetKind::Square;
    square.amplitude = 20.0f;
    square.period = 0.4f;
    lab.SetTarget(square);
    lab.StartIrrigation(0.0);
    std::vector<std::uint8_t> field(768 * 288);
    zel::fuzz::Options o{"patients", 800};
    o.seeds = ShippedPatients();
    zel::fuzz::Run(o, [&](const std::string& text) {
        std::optional<sim::PatientParameters> p = sim::ParsePatientParameters(text);
        if (!p) return;
        sim::VirtualPatient patient(*p, lab);
        sim::VirtualCamera camera({}, [&](double t) { return patient.EyeAt(t); });
        // Half a second of the model, filmed at its end.
        for (int k = 1; k < 25; ++k) patient.EyeAt(k * 0.02);
        camera.RenderField(25, field.data());
    });
}

TEST(Fuzz, CameraParametersAndGazeScripts) {
    std::vector<std::uint8_t> field(768 * 288);
    zel::fuzz::Options o{"patients", 150};
    o.seeds = {
        "[CAMERA]\npixels_per_degree_h=7\ncentre_x=400\npupil_radius=30\nlashes=5\n"
        "lash_width=3\nglints=1\nexposure_ms=19\nseed=5\n",
        "0 0 0\n0.05 10 -4 1.2\n0.1 -30 20 0.5 1\n"};
    zel::fuzz::Run(o, [&](const std::string& text) {
        sim::VirtualCamera camera(sim::ParseCameraParams(text),
                                  [](double) { return sim::EyeState{}; });
        camera.RenderField(1, field.data());
        if (std::optional<sim::ScriptedGaze> g = sim::ScriptedGaze::Parse(text)) {
            sim::VirtualCamera filmed({}, [&](double t) { return g->EyeAt(t); });
            filmed.RenderField(3, field.data());
        }
    });
}

}  // namespace
