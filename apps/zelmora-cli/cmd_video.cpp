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
namespace cli = zel::cli;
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
    if (!image) return Fail(std::string("usage: ") + kUsage, {}, cli::kExitUsage);
    const int limit = static_cast<int>(cli::IntOption(args, "limit", 1, 1000000, 1000));
    StoredFrames frames;
    std::string error;
    if (!frames.Open(*image, error)) return Fail(error);
    video::VideoSettings s;
    bool converged = true;
    if (args.Has("box")) {
        const cli::Box b = cli::BoxOption(args, "box");
        s.boxLeft = b.left, s.boxTop = b.top, s.boxRight = b.right, s.boxBottom = b.bottom;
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

// Applies the options to the record; a value outside its range is a usage error.
void ApplyOptions(const Args& args, video::VideoSettings& s) {
    if (args.Has("box")) {
        const cli::Box b = cli::BoxOption(args, "box");
        s.boxLeft = b.left, s.boxTop = b.top, s.boxRight = b.right, s.boxBottom = b.bottom;
    }
    const video::BoxCheck check = video::CheckBox(s);
    if (check != video::BoxCheck::Ok)
        cli::RefuseOption("box", "a box of 100 x 100 to 530 x 380 inside the 768 x 576 view",
                          args.Get("box", BoxJson(s)));
    // The ranges of the calibration's sliders.
    s.threshold = static_cast<std::int32_t>(cli::IntOption(args, "threshold", 0, 255, s.threshold));
    s.diameter = static_cast<std::int32_t>(cli::IntOption(args, "diameter", 90, 255, s.diameter));
    s.gain = static_cast<float>(cli::NumberOption(args, "gain", 0.0, 3.0, s.gain));
    s.offset = static_cast<float>(cli::NumberOption(args, "offset", -1.0, 1.0, s.offset));
}

int Settings(const Args& args, bool save) {
    const auto unique = args.Get("patient");
    if (!unique || !args.Has("eye") || !args.Has("system"))
        return Fail(std::string("usage: ") + kUsage, {}, cli::kExitUsage);
    const std::string eye = cli::ChoiceOption(args, "eye", {"right", "left"}, "");
    const std::string system =
        cli::ChoiceOption(args, "system", {"goggles", "helmet", "freefield"}, "");
    std::string dbPath = args.Get("db", "");
    if (dbPath.empty())
        dbPath = zel::core::ReadStringKey("DATABASE", "current", "", 99,
                                          zel::core::ConfigPath(zel::core::kMainConfigFile));
    if (dbPath.empty())
        return Fail("no database: give --db PATH or set [DATABASE] current", {}, cli::kExitUsage);
    // Only a patient of the database names a file: the unique name cannot lead elsewhere.
    zel::patients::Patient patient;
    const zel::patients::FileStatus found = zel::patients::FindPatient(dbPath, *unique, patient);
    if (found != zel::patients::FileStatus::Ok) return cli::PatientFileFail(found, dbPath);
    video::VideoSettings s;
    s.eye = eye == "left" ? video::kLeftEyeBit : video::kRightEyeBit;
    s.system = system == "helmet" ? video::kHelmet
                                  : (system == "freefield" ? video::kFreeField : video::kGoggles);
    const std::string path = video::VideoSettingsPath(
        zel::patients::SplitDatabasePath(dbPath).directory, *unique, s.eye, s.system);
    const bool present = video::LoadVideoSettingsFile(s, path);
    if (!save) {
        if (!present) return Fail("no video settings in " + path, {}, cli::kExitNotFound);
        SettingsJson(path, s).Print();
        return 0;
    }
    if (!present) s.diameter = 120;  // as a new calibration's record
    ApplyOptions(args, s);
    if (!video::SaveVideoSettingsFile(s, path)) return Fail("cannot write " + path);
    SettingsJson(path, s).Print();
    return 0;
}

int Video(const Args& args) {
    const auto& p = args.Positional();
    if (p.empty()) return Fail(std::string("usage: ") + kUsage, {}, cli::kExitUsage);
    if (p[0] == "auto") return Auto(args);
    if (p[0] == "show") return Settings(args, false);
    if (p[0] == "save") return Settings(args, true);
    return Fail(std::string("usage: ") + kUsage, {}, cli::kExitUsage);
}

const zel::cli::Registration reg("video", kUsage, Video);

}  // namespace
