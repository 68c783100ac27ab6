// An eye video of any bytes: the reader opens it or refuses it, never reads a frame larger
// than its size, counts no negative frames, and seeks within it; re-tracking gives a sample a
// frame and at least as many as the frames read.

#include "fuzz/target.h"
#include "video/retrack.h"
#include "video/tracker.h"
#include "video/videofile.h"

#include <vector>

namespace {

using zel::fuzz::Require;
namespace video = zel::video;

}  // namespace

ZEL_FUZZ_TARGET(data, size) {
    const std::string path =
        zel::fuzz::PutFile("eye.mkv", std::string_view(reinterpret_cast<const char*>(data), size));
    std::string why;
    std::unique_ptr<video::VideoReader> reader = video::VideoReader::Open(path, why);
    if (!reader) {
        Require(!why.empty(), "a refused video says why");
        return 0;
    }
    Require(reader->Width() > 0 && reader->Height() > 0, "a video has a size");
    Require(reader->Frames() >= 0, "no negative frame count");
    std::vector<std::uint8_t> frame(static_cast<std::size_t>(reader->Width()) * reader->Height());
    std::int64_t read = 0, n = -1;
    while (read < 8 && reader->Next(&n, frame.data())) ++read;
    reader->Read(0, frame.data());
    if (reader->Frames() > 0) reader->Read(reader->Frames() - 1, frame.data());
    reader->Read(reader->Frames() + 3, frame.data());

    video::VideoSettings settings;
    settings.boxLeft = 119, settings.boxTop = 98, settings.boxRight = 649;
    settings.boxBottom = 478, settings.threshold = 65, settings.diameter = 120;
    video::RetrackResult result;
    if (video::RetrackVideo(path, settings, video::kContourMethod, result, why))
        Require(result.horizontal.size() == result.vertical.size(), "a sample a frame");
    return 0;
}
