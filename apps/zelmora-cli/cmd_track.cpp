// track: the pupil tracker on one stored image.
#include "common_options.h"

#include "platform/files.h"
#include "sim/simulatedsource.h"
#include "video/imagefile.h"
#include "video/retrack.h"
#include "video/samplecsv.h"
#include "video/tracker.h"
#include "video/videosettings.h"

#include <algorithm>

#include <fcntl.h>
#include <unistd.h>
#include <cstdio>
#include <vector>

namespace {

using zel::cli::Args;
using zel::cli::Fail;
using zel::cli::JsonObject;
namespace video = zel::video;

// The overlay drawn where the live "Control" window would show it: the box at half width and
// field height.
class ImageOverlay : public video::OverlaySink {
public:
    ImageOverlay(const std::uint8_t* box, int width, int height)
        : m_img{width, height,
                std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 3)} {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                for (int k = 0; k < 3; ++k)
                    m_img.pixels[(y * width + x) * 3 + k] = box[y * 768 + 2 * x];
    }
    void SetPixel(int x, int y, std::uint32_t rgb) override {
        if (x < 0 || y < 0 || x >= m_img.width || y >= m_img.height) return;
        std::uint8_t* p = &m_img.pixels[(y * m_img.width + x) * 3];
        p[0] = static_cast<std::uint8_t>(rgb >> 16);
        p[1] = static_cast<std::uint8_t>(rgb >> 8);
        p[2] = static_cast<std::uint8_t>(rgb);
    }
    const video::RgbImage& Image() const { return m_img; }

private:
    video::RgbImage m_img;
};

// A stored eye video tracked again with the settings given: its samples as sample CSV.
int TrackVideo(const Args& args) {
    const std::string usage =
        "usage: track --video FILE.mkv --out samples.csv [--settings FILE] [--box L,T,R,B] "
        "[--threshold T] [--diameter D] [--method contour|circle]";
    const std::string path = args.Get("video", "");
    if (path.empty() || !args.Has("out")) return Fail(usage, {}, zel::cli::kExitUsage);
    video::VideoSettings settings;
    zel::sim::SetSimulatedEyeBox(settings);
    std::string error;
    if (!zel::cli::SettingsOptions(args, settings, error)) return Fail(error);
    const std::string method =
        zel::cli::ChoiceOption(args, "method", {"contour", "circle"}, "contour");
    zel::platform::FileResult opened = zel::platform::FileResult::Ok;
    const int fd = zel::platform::OpenRegularFile(path, O_RDONLY, opened);
    if (fd < 0)
        return Fail(path + " " + zel::platform::DescribeFileResult(opened), {},
                    opened == zel::platform::FileResult::Missing ? zel::cli::kExitNotFound
                                                                 : zel::cli::kExitFailed);
    ::close(fd);
    video::RetrackResult result;
    if (!video::RetrackVideo(path, settings,
                             method == "circle" ? video::kCircleFitMethod : video::kContourMethod,
                             result, error))
        return Fail(error);
    const std::string out = args.Get("out", "");
    if (!zel::platform::WriteFileAtomic(
            out, video::FormatSampleCsv(result.horizontal, result.vertical, {})))
        return Fail("cannot write " + out);
    JsonObject()
        .Add("video", path)
        .Add("out", out)
        .Add("samples", static_cast<long long>(result.horizontal.size()))
        .Add("missing", static_cast<long long>(result.missing))
        .Add("method", method)
        .Print();
    return 0;
}

int Track(const Args& args) {
    if (args.Has("video")) return TrackVideo(args);
    const std::string usage =
        "usage: track --image FILE --box L,T,R,B --threshold T --diameter D [--method "
        "contour|circle] [--reject R] [--overlay OUT.png]";
    const auto image = args.Get("image");
    if (!image || !args.Has("box") || !args.Has("threshold") || !args.Has("diameter"))
        return Fail(usage, {}, zel::cli::kExitUsage);
    const int threshold =
        static_cast<int>(zel::cli::IntOption(args, "threshold", 0, video::kMaxThreshold, 0));
    const int diameter = static_cast<int>(
        zel::cli::IntOption(args, "diameter", video::kMinDiameter, video::kMaxDiameter, 0));
    const int reject =
        static_cast<int>(zel::cli::IntOption(args, "reject", 0, video::kMaxUpperRejection, 0));
    const std::string method =
        zel::cli::ChoiceOption(args, "method", {"contour", "circle"}, "contour");
    std::string why;
    std::optional<video::GreyImage> img = video::ReadGreyImage(*image, &why);
    if (!img) return Fail(*image + " " + why);
    if (img->width > 768) return Fail("images are at most 768 pixels wide");
    int fieldLines = 0;
    const std::vector<std::uint8_t> field = video::FirstFieldOf(*img, &fieldLines);
    // Box lines count frame lines: a field image of n lines covers 2n of them.
    const zel::cli::Box box =
        zel::cli::BoxOption(args, "box", img->width, std::min(2 * fieldLines, 576));
    const int left = box.left, top = box.top, right = box.right, bottom = box.bottom;
    const video::TrackerParameters p =
        video::PrepareTracking(left, top, right, bottom, diameter, threshold);
    const std::uint8_t* boxPixel = field.data() + p.origin;
    const std::uint8_t m = method == "circle" ? video::kCircleFitMethod : video::kContourMethod;
    std::optional<ImageOverlay> overlay;
    if (args.Has("overlay"))
        overlay.emplace(boxPixel, (p.boxWidth + 1) / 2, std::min(p.boxHeight, 288 - top / 2));
    const video::TrackResult r =
        video::TrackPupil(p, boxPixel, overlay ? &*overlay : nullptr, m, reject);
    if (overlay) {
        const std::string out = args.Get("overlay", "");
        if (!zel::platform::WriteFileAtomic(out, video::EncodePng(overlay->Image())))
            return Fail("cannot write " + out);
    }
    JsonObject o;
    o.Add("x", r.rawX)
        .Add("y", r.rawY)
        .Add("method", method)
        .Add("found", r.rawX != 0 || r.rawY != 0);
    if (r.rawX != 0) o.Add("column", left + r.rawX / 8.0);
    if (r.rawY != 0) o.Add("frame_line", 2 * (top / 2) + r.rawY / 8.0);
    o.Print();
    return 0;
}

const zel::cli::Registration reg("track",
                                 "track --image FILE(pgm|png) --box L,T,R,B --threshold T "
                                 "--diameter D [--method contour|circle] "
                                 "[--reject R] [--overlay OUT.png] | track --video FILE.mkv "
                                 "--out samples.csv [--settings FILE] [--box L,T,R,B] "
                                 "[--threshold T] [--diameter D] [--method contour|circle]",
                                 Track);

}  // namespace
