#pragma once
// The video calibration of one eye and camera system, without its windows: the record being
// edited, the live frame and its polling thread, the automatic box search thread, the box drawn
// with the mouse, the live gain and offset of the sliders, the display mapping and the save
// rules. The window (video/ui) shows it and forwards the operator's actions.
//
// Orientation: the calibration's buffer is bottom-up (grabber buffer format 1) and the view
// draws it bottom-up, so window line y of the view is image line y, the line the tracker
// reads for a box edge at y and the "Control" view shows. Box values are window coordinates.

#include "video/autoadjust.h"
#include "video/videosettings.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zel::video {

// "Live - (Right eye, Glasses)"
std::string LiveViewTitle(std::uint32_t eye, std::uint32_t system);

// The palette index each grey level shows as: binary (levels below t white, the rest black),
// three-band (below t - 20 white, up to t + 19 mid-grey, from t + 20 black) or itself.
std::array<std::uint8_t, 256> DisplayMapping(bool binary, bool threeBand, int threshold);

// The report window's eight rows: label (column 0, 10 cells) and value (column 11, 4 cells).
struct ReportRow {
    const char* label;
    std::string value;
};
std::array<ReportRow, 8> CalibrationReport(const VideoSettings& s);

// Pointer positions while the box is drawn are limited to the view's pixels: columns 0 to
// 767, window lines 0 to 575.
void ClampToView(int& x, int& y);
// The box after the button is released: corners ordered, then a width above 530 or a height
// above 380 shrunk on both sides (to 529 or 530, 379 or 380).
void NormaliseDrawnBox(VideoSettings& s);

// What the calibration asks of its windows. The Invalidate calls and Beep come from any
// thread and must not block; the others come on the user-interface thread.
class CalibrationHost {
public:
    virtual ~CalibrationHost() = default;
    virtual void InvalidateView() {}
    virtual void InvalidateReport() {}
    virtual void Beep() {}  // the exclamation beep at the end of a search
    // LoadVideoSettings and SaveVideoSettings of the current patient.
    virtual bool LoadSettings(VideoSettings& s) = 0;
    virtual bool SaveSettings(VideoSettings& s) = 0;
    // The valley tool's empty message box captioned "Error".
    virtual void ShowValleyError() {}
    virtual void GreyMenus() {}
    virtual void RestoreMenus() {}
    // The camera's spot lamp; called only when [SPOT] uses it for the system.
    virtual void SwitchSpotLamp(bool on) = 0;
};

enum class SaveOutcome { SearchStopped, TooLarge, TooSmall, Saved, Failed };

class VideoCalibration {
public:
    explicit VideoCalibration(CalibrationHost& host);
    ~VideoCalibration();  // stops and releases what is still running
    VideoCalibration(const VideoCalibration&) = delete;
    VideoCalibration& operator=(const VideoCalibration&) = delete;

    // Opening, step 1: the spot lamp of the system.
    void SwitchSpotOn(std::uint32_t system);
    // Opening, steps 5 to 7, once the windows exist: the grabber buffer, the record, the
    // threads, the live image, the mapping, and the box or the automatic search.
    void Start(std::uint32_t eye, std::uint32_t system);
    // Closing, first steps: the search, the live image and the window state stop, both
    // threads end, the spot goes off. The windows are then closed.
    void Stop();
    // Closing, last steps: live image off, menus back, the buffer released.
    void Release();
    bool Running() const { return m_started; }

    VideoSettings Record() const;
    void SetRecord(const VideoSettings& s);

    // The mouse on the view, in window coordinates.
    void MousePress(int x, int y);
    void MouseMove(int x, int y);
    void MouseRelease(int x, int y);

    // Sliders: the board follows the gain and offset at once, the record on OK only.
    void PreviewGain(float gain);
    void PreviewOffset(float offset);
    void RestoreBoard();  // gain and offset of the record back to the board
    void SetGain(float gain);
    void SetOffset(float offset);
    void PreviewThreshold(int threshold);  // the mapping only
    void EndThresholdPreview();            // the mapping of the record again
    void SetThreshold(int threshold);
    void SetDiameter(int diameter);

    void Defaults();  // [SYSTEMVIDEO] values, applied, the mapping
    void ToggleBinaryView();
    void ToggleThreeBandView();
    void ToggleSearch();
    ProfileEstimate AutoThreshold();
    ValleyEstimate Valley();
    // Save and close: while the search runs only stops it; otherwise checks the box and saves.
    SaveOutcome SaveChecked();

    // The mapping the view applies now (the threshold slider's level while it moves).
    std::array<std::uint8_t, 256> Mapping() const;
    // The latest live frame (bottom-up, 768 x 576).
    void CopyFrame(std::uint8_t* dst) const;
    // Frames the polling thread took from the board, and estimates of the searches.
    std::uint64_t FramesPolled() const { return m_framesPolled.load(); }
    int Estimates() const { return m_estimates.load(); }
    bool SearchRunning() const;

private:
    void PollingThread();
    void SearchThread();
    void RunOneSearch();
    void WakeSearch();
    void ToggleView(std::uint64_t view, std::uint64_t other);
    static constexpr int kNoPreview = -1;
    void ApplyMapping(int previewThreshold);

    CalibrationHost& m_host;
    std::uint32_t m_system = 0;
    int m_board = 0;
    bool m_started = false;
    bool m_spotOn = false;
    mutable std::mutex m_recordMutex;
    VideoSettings m_record;
    // The grabber buffer is filled on the polling thread, which then copies it to the latest
    // frame; every other reader copies the latest frame, under a lock held for a copy.
    mutable std::mutex m_frameMutex;
    const std::uint8_t* m_frame = nullptr;
    std::vector<std::uint8_t> m_latest = std::vector<std::uint8_t>(kCalibrationFrameSize);
    std::atomic<int> m_previewThreshold{kNoPreview};
    std::thread m_polling;
    std::thread m_search;
    std::mutex m_wakeMutex;
    std::condition_variable m_wake;
    std::atomic<std::uint64_t> m_framesPolled{0};
    std::atomic<int> m_estimates{0};
};

}  // namespace zel::video
