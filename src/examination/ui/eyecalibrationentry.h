#pragma once
// The entry operation of the eye calibration in the workstation: the Calibrage menu's choices,
// "Nouveau..." (DLGCALIBNEW, the video-settings check) and "Calibrage" (at once), the
// recording tool bar's record and stop, the resolution window with its accept and discard.

#include "examination/eyecalibration.h"
#include "examination/ui/examinationentry.h"

#include <QPointer>

#include <cstdint>
#include <memory>

class QMdiSubWindow;

namespace zel::examination::ui {

class ResolutionWindow;

class EyeCalibrationEntry {
public:
    explicit EyeCalibrationEntry(video::AcquisitionHost& acquisition);
    ~EyeCalibrationEntry();
    EyeCalibrationEntry(const EyeCalibrationEntry&) = delete;
    EyeCalibrationEntry& operator=(const EyeCalibrationEntry&) = delete;

    // Every command word of the eye calibration's owner.
    void Command(std::uint32_t word);

    // The calibration from its recording window to its save or discard, or null.
    EyeCalibrationRun* Running() const { return m_run.get(); }
    ResolutionWindow* Resolution() const;
    WorkstationLifecycleHost& Host() { return m_host; }
    // Stops a running calibration and closes its windows without saving (shutdown).
    void Abandon();

private:
    void New();
    void Begin(std::unique_ptr<CalibrationTest> c);
    void Stop();
    void Accept();
    void Discard();
    void OpenResolution();
    void CloseResolution();

    WorkstationLifecycleHost m_host;
    std::unique_ptr<EyeCalibrationRun> m_run;
    QPointer<QMdiSubWindow> m_resolution;
    bool m_resolutionOpen = false;
};

}  // namespace zel::examination::ui
