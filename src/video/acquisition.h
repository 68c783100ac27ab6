#pragma once
// The shared acquisition: one acquisition thread tracks every field of board 0, smooths and
// publishes the pupil position, stores it into the recording stream while recording is on, and
// wakes the examination's recording thread through the named event "ONEMOREFRAME"; a live
// image thread draws the tracking box after "ONEMORECONTROL".

#include "video/tracker.h"
#include "video/videosettings.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace zel::video {

class FieldRecorder;

// The one process-wide acquisition state. The acquisition thread writes every word but the
// recording flag (the examinations) and the stimulus words (the event machinery); readers see
// a sample once the index has moved past it.
struct RecordingStream {
    std::vector<std::int16_t> horizontal;
    std::vector<std::int16_t> vertical;
    std::atomic<std::int32_t> capacity{0};
    std::atomic<std::int32_t> sampleLimit{0};
    std::atomic<std::int32_t> sampleIndex{0};
    std::atomic<std::int32_t> recording{0};
    std::atomic<std::int32_t> publishedX{0};
    std::atomic<std::int32_t> publishedY{0};
    std::atomic<std::int32_t> frameCounter{0};
    std::atomic<std::int32_t> tracePosition{1};
    std::array<std::atomic<std::int32_t>, 2> bufferCounter{};
    std::atomic<std::uint32_t> stopCommand{0};
    std::int32_t samplingRate = 50;
    std::atomic<std::int32_t> stimulusTrace{0};
    std::atomic<std::int32_t> stimulusValue{0};
    std::atomic<std::uint32_t> tracePen{0xffffff};  // RGB: white, green recording, yellow fixation
    // Board 0's source delivers no more (DominoStatus(...).failure says why): the acquisition
    // has ended as at its sample limit, its stop command posted.
    std::atomic<std::int32_t> boardFailed{0};
};

RecordingStream& Stream();
void ResetStream();  // tests; never while an acquisition runs

inline constexpr std::uint32_t kTracePenWhite = 0xffffff;
inline constexpr std::uint32_t kTracePenGreen = 0x00ff00;
inline constexpr std::uint32_t kTracePenYellow = 0xffff00;

// What the acquisition needs from the workstation: the patient's video settings, the menus,
// the main window, the two live windows and the camera's spot lamp. Every call but those
// marked comes on the user-interface thread.
class AcquisitionHost {
public:
    virtual ~AcquisitionHost() = default;
    // LoadVideoSettings of the record's eye and system (the current patient's file).
    virtual bool LoadVideoSettings(VideoSettings& settings) = 0;
    virtual void GreyMenus() {}
    virtual void RestoreMenus() {}
    // Creates the "TRACE" window (title) and the "Control" window for the first slot's box.
    virtual void CreateViews(const std::string& traceTitle, const VideoSettings& box) {
        (void)traceTitle;
        (void)box;
    }
    virtual void DestroyViews() {}
    // The spot lamp of the camera (a digital line of the stimulation hardware): 255 or 0 on its
    // output. Called only when [SPOT] uses the lamp for the system.
    virtual void SwitchSpotLamp(bool on) = 0;
    // Acquisition thread: posts the stop command to the main window as a menu command.
    virtual void PostCommand(std::uint32_t command) = 0;
    // Acquisition thread: the trace window needs painting (no erase).
    virtual void InvalidateTrace() {}
    // Acquisition thread, eye-trace mode: where the tracker's overlay pixels go, or null.
    virtual OverlaySink* Overlay() { return nullptr; }
    // Live image thread: draw a completed field of grabber buffer 0 (768 x 288) for the box;
    // the field stays valid and unchanged during the call only.
    virtual void DrawLiveImage(const std::uint8_t* field, const VideoSettings& box) {
        (void)field;
        (void)box;
    }
};

// Eye bits as in SignalFlags (2 right, 1 left); system 0 goggles, 1 helmet, 2 free field.
// The threads run until StopAcquisition asks them to stop (or the sample limit ends the
// acquisition thread); the application state's AcquisitionRunning only mirrors that for the
// menus.
void StartAcquisition(AcquisitionHost& host, std::uint32_t eyes, std::uint32_t system,
                      std::uint32_t stopCommand, std::int32_t maximumSamples,
                      const std::string& titleSuffix);
void StopAcquisition(std::uint32_t system);
bool AcquisitionActive();
void FreeSampleArrays();
// The key of the system in [SPOT] (glasses, helmet, freefield; default "on") says whether the
// host's lamp is switched.
void SwitchSpot(AcquisitionHost& host, std::uint32_t system, bool on);
// Whether [SPOT] uses the lamp for the system (a warning for an unknown system).
bool SpotLampUsed(std::uint32_t system);

// The frame follower: one recording thread in lock-step with a fast acquisition. The
// acquisition publishes field f (the frame counter's value once f is processed and stored)
// just before it signals "ONEMOREFRAME"; at fast pacing, while a follower is attached, it takes
// no further field until the follower has released f, so that the follower's per-field work
// sees every field, whatever the load of the machine. At real-time pacing fields keep their
// deadlines and the follower may see only the latest. Attach before StartAcquisition to follow
// from the first field; StopAcquisition detaches it.
void AttachFrameFollower();
void DetachFrameFollower();
std::int32_t PublishedFrame();  // 0 before the first field
void ReleaseFrame(std::int32_t frame);

// Before StartAcquisition (null: none): every stored field goes to it, on the acquisition
// thread, as its sample is stored. Not owned; kept until StopAcquisition has returned.
void SetFieldRecorder(FieldRecorder* recorder);

// "Trace - (Oeil droit, Lunettes) " + suffix.
std::string TraceTitle(std::uint32_t eyes, std::uint32_t system, const std::string& suffix);

// "  Durée de l'enregist. : %.1f sec  " with sample index / sampling rate, in UTF-8.
std::string DurationText(std::int32_t sampleIndex, std::int32_t samplingRate);

// One smoothing step of one axis: the new published value.
std::int32_t SmoothAxis(std::int32_t published, std::int32_t raw);

// Delay from the end of a field's transfer to its "ONEMOREFRAME", over the fields of the
// current or last acquisition: bins of 10 us up to 20 ms, then one bin for anything longer.
struct AcquisitionTiming {
    static constexpr int kBins = 2001;
    std::array<std::atomic<std::uint32_t>, kBins> delayBins{};
    std::atomic<std::uint32_t> fields{0};
    double PercentileMs(double p) const;
};
AcquisitionTiming& Timing();

}  // namespace zel::video
