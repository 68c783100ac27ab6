// video: the automatic video adjustment on stored frames, and a patient's video settings.
#include "common_options.h"

#include "core/config.h"
#include "patients/database.h"
#include "platform/files.h"
#include "video/autoadjust.h"
#include "video/imagefile.h"
#include "video/sources.h"
#include "video/videosettings.h"

#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace {

using zel::cli::Args;
using zel::cli::Fail;
using zel::cli::JsonIntArray;
using zel::cli::JsonObject;
using zel::cli::ParseDouble;
using zel::cli::ParseInt;
using zel::cli::ParseInts;
namespace video = zel::video;

constexpr const char* kUsage =
    "video auto --image FILE(pgm|png|zvr) [--box L,T,R,B] [--limit N] | "
    "video show|save [--db PATH] --patient UNIQUE --eye right|left "
    "--system goggles|helmet|freefield [--box L,T,R,B] [--threshold T] [--diameter D] "
    "[--gain G] [--offset O]";

std::string BoxJson(const video::VideoSettings& s) {
    return JsonIntArray({s.boxLeft, s.boxTop, s.boxRight, s.boxBottom});
}

// The stored frames: one image file, or every image of a replay file in turn.
class StoredFrames {
public:
    bool Open(const std::string& path, std::string& error) {
        std::optional<std::string> head = zel::platform::ReadWholeFile(path);
        if (!head) {
            error = "cannot read " + path;
            return false;
        }
        if (head->size() >= 8 && std::memcmp(head->data(), video::kReplayMagic, 8) == 0) {
            m_replay = video::ReplaySource::Open(path, true);
            if (!m_replay) error = path + " is not a playable replay file";
            return m_replay != nullptr;
        }
        std::optional<video::GreyImage> img = video::ReadGreyImage(path);
        if (!img || img->width > video::kCalibrationWidth ||
            img->height > video::kCalibrationLines) {
            error = "cannot read " + path + " as an 8-bit PGM or PNG image of at most 768 x 576";
            return false;
        }
        m_frame = video::CalibrationFrameFromImage(img->pixels.data(), img->width, img->height);
        return true;
    }
    // The calibration frame of estimate k.
    const std::uint8_t* Frame(int k) {
        if (!m_replay) return m_frame.data();
        std::vector<std::uint8_t> image(video::kCalibrationFrameSize);
        m_replay->Render(static_cast<std::uint64_t>(k % Images()), video::kCalibrationLines,
                         image.data());
        m_frame = video::CalibrationFrameFromImage(image.data(), video::kCalibrationWidth,
                                                   video::kCalibrationLines);
        return m_frame.data();
    }
    // Frames: a field file weaves two fields a frame.
    int Images() const {
        if (!m_replay) return 1;
        const int n = static_cast<int>(m_replay->Count());
        return m_replay->Lines() == video::kCalibrationLines ? n : (n / 2 > 0 ? n / 2 : 1);
    }

private:
    std::unique_ptr<video::ReplaySource> m_replay;
    std::vector<std::uint8_t> m_frame;
};

JsonObject ProfileJson(const video::ProfileEstimate& e) {
    JsonObject o;
    o.Add("measured", e.measured)
        .Add("centre_line", e.centreLine)
        .Add("profile_line", e.profileLine)
        .Add("samples", e.samples)
        .Add("darkest", e.darkest)
        .AddRaw("edges", JsonIntArray({e.e1, e.e2, e.e3, e.e4}))
        .Add("gradient", e.gradient)
        .Add("threshold", e.threshold)
        .Add("diameter", e.diameter);
    return o;
}

int Auto(const Args& args) {
    const auto image = args.Get("image");
    int limit = 1000;
    if (!image || !ParseInt(args.Get("limit", "1000"), limit))
        return Fail(std::string("usage: ") + kUsage, {}, 2);
    if (limit < 1) return Fail("--limit is at least 1", {}, 2);
    StoredFrames frames;
    std::string error;
    if (!frames.Open(*image, error)) return Fail(error);
    video::VideoSettings s;
    bool converged = true;
    if (auto boxText = args.Get("box")) {
        int b[4];
        if (!ParseInts(*boxText, b, 4)) return Fail("--box takes L,T,R,B", {}, 2);
        if (video::CheckBox(b[0], b[1], b[2], b[3]) == video::BoxCheck::OutsideView)
            return Fail(std::string("--box: ") + video::BoxCheckText(video::BoxCheck::OutsideView),
                        {}, 2);
        s.boxLeft = b[0], s.boxTop = b[1], s.boxRight = b[2], s.boxBottom = b[3];
    } else {
        // The search, one estimate a line; a replay gives each estimate its next image.
        video::BoxSearch search;
        int k = 0;
        for (; search.NeedsMore() && k < limit; ++k) {
            const video::BoxEstimate e = search.Step(frames.Frame(k), s);
            JsonObject o;
            o.Add("estimate", k)
                .Add("image", k % frames.Images())
                .Add("dark_level", e.darkLevel)
                .Add("cx", e.cx)
                .Add("v", e.v)
                .AddRaw("box", BoxJson(e.box))
                .Add("threshold", e.box.threshold)
                .Add("diameter", e.box.diameter);
            o.Print();
        }
        converged = !search.NeedsMore();
        search.Finish(s);
        JsonObject o;
        o.Add("search", converged ? "converged" : "not converged")
            .Add("estimates", search.Count())
            .Add("restarts", search.Restarts())
            .Add("variance_x", static_cast<long long>(search.VarianceX()))
            .Add("variance_v", static_cast<long long>(search.VarianceV()))
            .AddRaw("box", BoxJson(s))
            .Add("threshold", s.threshold)
            .Add("diameter", s.diameter);
        o.Print();
    }
    // The two threshold tools on the box, each on its own copy of the record.
    video::VideoSettings profiled = s, valleyed = s;
    const video::ProfileEstimate p = video::AutoThresholdDiameter(frames.Frame(0), profiled);
    const video::ValleyEstimate v = video::ValleyThreshold(frames.Frame(0), valleyed);
    JsonObject valley;
    valley.Add("threshold", v.threshold).Add("count", v.count).Add("error", v.error);
    JsonObject o;
    o.AddRaw("box", BoxJson(s))
        .AddRaw("auto_threshold_diameter", ProfileJson(p).Str())
        .AddRaw("valley", valley.Str());
    o.Print();
    return converged
               ? 0
               : Fail("the search did not converge within " + std::to_string(limit) + " estimates");
}

JsonObject SettingsJson(const std::string& path, const video::VideoSettings& s) {
    JsonObject o;
    o.Add("path", path)
        .AddRaw("box", BoxJson(s))
        .Add("threshold", s.threshold)
        .Add("gain", static_cast<double>(s.gain))
        .Add("offset", static_cast<double>(s.offset))
        .Add("eye", s.eye == video::kLeftEyeBit ? "left" : "right")
        .Add("system", s.system == video::kHelmet      ? "helmet"
                       : s.system == video::kFreeField ? "freefield"
                                                       : "goggles")
        .Add("saved", static_cast<long long>(s.saved))
        .Add("diameter", s.diameter)
        .Add("board", s.board)
        .Add("input", s.input);
    return o;
}

// Applies the options to the record; 0, or the exit code of a refused value.
int ApplyOptions(const Args& args, video::VideoSettings& s) {
    if (auto text = args.Get("box")) {
        int b[4];
        if (!ParseInts(*text, b, 4)) return Fail("--box takes L,T,R,B", {}, 2);
        s.boxLeft = b[0], s.boxTop = b[1], s.boxRight = b[2], s.boxBottom = b[3];
    }
    const video::BoxCheck check = video::CheckBox(s);
    if (check != video::BoxCheck::Ok)
        return Fail(std::string("--box: ") + video::BoxCheckText(check), {}, 2);
    struct IntOption {
        const char* name;
        int lo, hi;
        std::int32_t* field;
    };
    for (const IntOption& o : {IntOption{"threshold", 0, 255, &s.threshold},
                               IntOption{"diameter", 90, 255, &s.diameter}}) {
        int v = 0;
        if (!args.Has(o.name)) continue;
        if (!ParseInt(args.Get(o.name, ""), v) || v < o.lo || v > o.hi)
            return Fail("--" + std::string(o.name) + " is " + std::to_string(o.lo) + " to " +
                            std::to_string(o.hi),
                        {}, 2);
        *o.field = v;
    }
    struct FloatOption {
        const char* name;
        double lo, hi;
        const char* range;
        float* field;
    };
    for (const FloatOption& o : {FloatOption{"gain", 0.0, 3.0, "0 to 3", &s.gain},
                                 FloatOption{"offset", -1.0, 1.0, "-1 to 1", &s.offset}}) {
        double v = 0;
        if (!args.Has(o.name)) continue;
        if (!ParseDouble(args.Get(o.name, ""), v) || v < o.lo || v > o.hi)
            return Fail("--" + std::string(o.name) + " is " + o.range, {}, 2);
        *o.field = static_cast<float>(v);
    }
    return 0;
}

int Settings(const Args& args, bool save) {
    const std::string eye = args.Get("eye", ""), system = args.Get("system", "");
    const auto unique = args.Get("patient");
    if (!unique) return Fail(std::string("usage: ") + kUsage, {}, 2);
    if (eye != "right" && eye != "left") return Fail("--eye is right or left", {}, 2);
    if (system != "goggles" && system != "helmet" && system != "freefield")
        return Fail("--system is goggles, helmet or freefield", {}, 2);
    std::string dbPath = args.Get("db", "");
    if (dbPath.empty())
        dbPath = zel::core::ReadStringKey("DATABASE", "current", "", 99,
                                          zel::core::ConfigPath(zel::core::kMainConfigFile));
    if (dbPath.empty()) return Fail("no database: give --db PATH or set [DATABASE] current", {}, 2);
    // Only a patient of the database names a file: the unique name cannot lead elsewhere.
    zel::patients::Patient patient;
    int rc = 0;
    if (!zel::cli::FindPatient(dbPath, *unique, patient, rc)) return rc;
    video::VideoSettings s;
    s.eye = eye == "left" ? video::kLeftEyeBit : video::kRightEyeBit;
    s.system = system == "helmet" ? video::kHelmet
                                  : (system == "freefield" ? video::kFreeField : video::kGoggles);
    const std::string path = video::VideoSettingsPath(
        zel::patients::SplitDatabasePath(dbPath).directory, *unique, s.eye, s.system);
    const bool present = video::LoadVideoSettingsFile(s, path);
    if (!save) {
        if (!present) return Fail("no video settings in " + path, {}, 4);
        SettingsJson(path, s).Print();
        return 0;
    }
    if (!present) s.diameter = 120;  // as a new calibration's record
    if (int refused = ApplyOptions(args, s)) return refused;
    if (!video::SaveVideoSettingsFile(s, path)) return Fail("cannot write " + path);
    SettingsJson(path, s).Print();
    return 0;
}

int Video(const Args& args) {
    const auto& p = args.Positional();
    if (p.empty()) return Fail(std::string("usage: ") + kUsage, {}, 2);
    if (p[0] == "auto") return Auto(args);
    if (p[0] == "show") return Settings(args, false);
    if (p[0] == "save") return Settings(args, true);
    return Fail(std::string("usage: ") + kUsage, {}, 2);
}

const zel::cli::Registration reg("video", kUsage, Video);

}  // namespace
