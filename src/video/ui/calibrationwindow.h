#pragma once
// The video calibration window of the workstation: the report window "Video Calibration
// Report" ("CALVIDEOTXT"), the tool bar, the live view ("VIEW", 768 x 576) and the slider
// dialogs over one VideoCalibration; and the entry of the Video menu's commands.

#include "core/commands.h"
#include "ui/automation.h"
#include "video/calibration.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

class QMdiSubWindow;

#include "ui/toolbar.h"

namespace zel::video::ui {

class SliderDialog;

// The eight rows of the record in the text grid: labels yellow, values blue.
class CalibrationReportView : public QWidget, public zel::ui::ReportLinesSource {
    Q_OBJECT
public:
    explicit CalibrationReportView(const VideoCalibration& calibration, QWidget* parent = nullptr);
    QStringList ReportLines() const override;  // "Box Width: 350"

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const VideoCalibration& m_calibration;
};

// The whole frame as the view draws it (bottom-up, through the display mapping), with the box.
QImage CalibrationPicture(const VideoCalibration& calibration);

// The live frame with the box; the box is drawn with the left button.
class LiveView : public QWidget {
    Q_OBJECT
public:
    explicit LiveView(VideoCalibration& calibration, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {kViewWidth, kViewHeight}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    VideoCalibration& m_calibration;
};

class CalibrationWindow : public QObject, public CalibrationHost {
    Q_OBJECT
public:
    // Opens the window for an eye and system in the opening order.
    CalibrationWindow(std::uint32_t eye, std::uint32_t system,
                      std::function<void(bool on)> spotLamp = {}, QObject* parent = nullptr);
    ~CalibrationWindow() override;

    // A command of the tool bar.
    void Command(std::uint32_t id);
    // Closes in the closing order; the owner deletes the window afterwards.
    void Close();
    bool Closed() const { return m_closed; }
    // The idle update of the tool bar's check buttons.
    void UpdateToolBar();

    VideoCalibration& Calibration() { return m_calibration; }
    LiveView* View() const { return m_view; }
    CalibrationReportView* Report() const { return m_report; }
    zel::ui::ButtonBar* ToolBar() const { return m_bar.data(); }
    SliderDialog* Slider(std::uint32_t command) const;

    // CalibrationHost
    void InvalidateView() override { m_viewPending.store(true); }
    void InvalidateReport() override { m_reportPending.store(true); }
    void Beep() override { m_beepPending.store(true); }
    bool LoadSettings(VideoSettings& s) override;
    bool SaveSettings(VideoSettings& s) override;
    void ShowValleyError() override;
    void GreyMenus() override;
    void RestoreMenus() override;
    void SwitchSpotLamp(bool on) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateWindows(std::uint32_t eye, std::uint32_t system);
    void ToggleSlider(std::uint32_t command);
    void SaveAndClose();
    void Poll();

    VideoCalibration m_calibration{*this};
    QPointer<QMdiSubWindow> m_reportSub, m_viewSub;
    CalibrationReportView* m_report = nullptr;
    LiveView* m_view = nullptr;
    QPointer<zel::ui::ButtonBar> m_bar;
    std::vector<QPointer<SliderDialog>> m_sliders;
    std::atomic<bool> m_viewPending{false}, m_reportPending{false}, m_beepPending{false};
    QTimer m_timer;
    bool m_closed = false;
    std::function<void(bool)> m_spotLamp;
};

// The entry of the video calibration's commands: the Video menu's system and eye, "Nouveau...",
// "Cali&brage" and the tool bar. The composition root owns it; one window at a time.
class VideoCalibrationEntry {
public:
    VideoCalibrationEntry() = default;
    ~VideoCalibrationEntry();
    VideoCalibrationEntry(const VideoCalibrationEntry&) = delete;
    VideoCalibrationEntry& operator=(const VideoCalibrationEntry&) = delete;

    void Command(std::uint32_t word);
    // The open window, or null.
    CalibrationWindow* Window() const;
    // Closes the open window without saving (shutdown).
    void Close();
    // The camera's spot lamp, switched while a window is open.
    void SetSpotLamp(std::function<void(bool on)> lamp) { m_spotLamp = std::move(lamp); }

private:
    std::unique_ptr<CalibrationWindow> m_window;
    std::function<void(bool)> m_spotLamp;
};

// Registers the entry, the tool bar's idle update and the closing of an open window before
// the boards stop (after InstallGrabberHooks).
void InstallVideoCalibration(VideoCalibrationEntry& entry, core::CommandEntries& entries,
                             core::ShellHooks& hooks);

}  // namespace zel::video::ui
