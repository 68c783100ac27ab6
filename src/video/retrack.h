#pragma once
// A stored eye video tracked again, as the acquisition tracks its fields: the same tracker and
// smoothing, from the published position the recording's sample 0 started from, so that the
// settings it was recorded with give its samples bit for bit.

#include "video/videosettings.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zel::video {

struct RetrackResult {
    std::vector<std::int16_t> horizontal;
    std::vector<std::int16_t> vertical;
    std::int64_t missing = 0;  // frames the video lacks (dropped while writing): held samples
};

// The settings' box, threshold and diameter with the tracking method; false, with why, when the
// file is no eye video or the settings are no box the tracker can use.
bool RetrackVideo(const std::string& path, const VideoSettings& settings, std::uint8_t method,
                  RetrackResult& result, std::string& why);

}  // namespace zel::video
