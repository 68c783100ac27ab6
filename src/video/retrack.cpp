#include "video/retrack.h"

#include "video/acquisition.h"
#include "video/tracker.h"
#include "video/videofile.h"

#include <memory>

namespace zel::video {

bool RetrackVideo(const std::string& path, const VideoSettings& settings, std::uint8_t method,
                  RetrackResult& result, std::string& why) {
    result = RetrackResult{};
    std::unique_ptr<VideoReader> reader = VideoReader::Open(path, why);
    if (!reader) return false;
    if (reader->Width() != kVideoWidth || reader->Height() != kVideoLines) {
        why = path + " is not an eye video of 768 x 288 fields";
        return false;
    }
    // As the acquisition prepares the tracker: the thresholds of the settings first (the
    // preparation reads them), no rejection.
    FillColumnThresholds(settings.threshold);
    const TrackerParameters params = PrepareTracking(settings);
    if (!params.Usable()) {
        why = "the settings' box, threshold or diameter cannot be tracked";
        return false;
    }
    std::int32_t x = 0, y = 0;
    if (const auto prior = reader->Prior()) x = prior->first, y = prior->second;
    std::vector<std::uint8_t> field(static_cast<std::size_t>(kVideoWidth) * kVideoLines);
    std::int64_t n = 0, frame = 0;
    auto store = [&](const TrackResult& raw) {
        x = SmoothAxis(x, raw.rawX);
        y = SmoothAxis(y, raw.rawY);
        result.horizontal.push_back(static_cast<std::int16_t>(x));
        result.vertical.push_back(static_cast<std::int16_t>(y));
    };
    while (reader->Next(&frame, field.data())) {
        // A frame dropped from the video: its sample holds the position, as a field without a
        // measurement does.
        for (; n < frame; ++n, ++result.missing) store(TrackResult{});
        if (frame < n) continue;
        store(TrackPupil(params, field.data() + params.origin, nullptr, method, 0));
        ++n;
    }
    return true;
}

}  // namespace zel::video
