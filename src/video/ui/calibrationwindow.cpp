#include "video/ui/calibrationwindow.h"

#include "core/appstate.h"
#include "core/commandids.h"
#include "core/commands.h"
#include "core/errors.h"
#include "display/devicecontext.h"
#include "display/graph.h"
#include "display/ui/qtsurface.h"
#include "shell/workstation.h"
#include "ui/childwindow.h"
#include "ui/msgbox.h"
#include "ui/toolbar.h"
#include "video/ui/calibrationdialogs.h"
#include "video/ui/workstationhost.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMainWindow>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cstring>
#include <vector>

namespace zel::video::ui {

namespace {

using core::kCmdVideoAutoBox;
using core::kCmdVideoAutoThreshold;
using core::kCmdVideoBinaryView;
using core::kCmdVideoCloseNoSave;
using core::kCmdVideoDefaults;
using core::kCmdVideoDiameter;
using core::kCmdVideoGain;
using core::kCmdVideoOffset;
using core::kCmdVideoSaveClose;
using core::kCmdVideoThreeBandView;
using core::kCmdVideoThreshold;
using core::kCmdVideoValley;

const zel::ui::ToolBarTemplate kToolBar{
    "bitmap103.png",
    {{0},
     {kCmdVideoSaveClose, false, "Enregistrer et fermer"},
     {kCmdVideoCloseNoSave, false, "Fermer sans enregistrer"},
     {0},
     {kCmdVideoGain, true, "Gain"},
     {kCmdVideoOffset, true, "Offset"},
     {kCmdVideoDefaults, false, "Défauts"},
     {0},
     {kCmdVideoThreshold, true, "Seuil"},
     {kCmdVideoAutoThreshold, false, "Seuil et diamètre automatiques"},
     {0},
     {kCmdVideoDiameter, true, "Diamètre"},
     {0},
     {kCmdVideoAutoBox, true, "Recherche automatique de la boîte"},
     {0},
     {kCmdVideoBinaryView, true, "Vue binaire"},
     {kCmdVideoThreeBandView, true, "Vue en trois bandes"},
     {0},
     {kCmdVideoValley, false, "Seuil par la vallée"}}};

constexpr int kReportWidth = 220, kReportHeight = 250;
constexpr int kLabelColumns = 10, kValueColumn = 11, kValueColumns = 4;
constexpr display::Color kYellow = display::Rgb(255, 255, 0);
constexpr display::Color kBlue = display::Rgb(0, 0, 255);

QMainWindow* MainWindow() {
    return qobject_cast<QMainWindow*>(shell::MainWindowWidget());
}

std::uint32_t SelectedSystem() {
    if (core::TestFlag(core::HelmetSelected)) return kHelmet;
    if (core::TestFlag(core::FreeFieldSelected)) return kFreeField;
    return kGoggles;
}

std::uint32_t SelectedEye() {
    return core::TestFlag(core::LeftEyeSelected) ? kLeftEyeBit : kRightEyeBit;
}

}  // namespace

// ---- The report ----

CalibrationReportView::CalibrationReportView(const VideoCalibration& calibration, QWidget* parent)
    : QWidget(parent), m_calibration(calibration) {
    setObjectName("CALVIDEOTXT");
}

QStringList CalibrationReportView::ReportLines() const {
    QStringList lines;
    for (const ReportRow& row : CalibrationReport(m_calibration.Record()))
        lines << QString::fromStdString(std::string(row.label) + ": " + row.value);
    return lines;
}

void CalibrationReportView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), display::ToQColor(display::kGray));
    display::QPainterSurface surface(painter);
    display::DeviceContext dc(&surface);
    // Bold, so that the yellow labels read on their light grey cells.
    display::SelectArialFont(dc, 10, true, false);
    const auto rows = CalibrationReport(m_calibration.Record());
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        display::DrawTextCell(dc, rows[r].label, 0, r, kYellow, kLabelColumns, 0);
        display::DrawTextCell(dc, rows[r].value, kValueColumn, r, kBlue, kValueColumns, 1);
    }
    display::ReleaseFont(dc);
}

// ---- The live view ----

QImage CalibrationPicture(const VideoCalibration& calibration) {
    std::vector<std::uint8_t> frame(kCalibrationFrameSize);
    calibration.CopyFrame(frame.data());
    // A bottom-up bitmap: the first memory line is drawn at the bottom.
    QImage image(kViewWidth, kViewHeight, QImage::Format_Indexed8);
    for (int y = 0; y < kViewHeight; ++y)
        std::memcpy(image.scanLine(y), &frame[static_cast<std::size_t>(kViewHeight - 1 - y) * 768],
                    kViewWidth);
    const auto mapping = calibration.Mapping();
    QList<QRgb> colours;
    for (int level = 0; level < 256; ++level)
        colours.push_back(qRgb(mapping[level], mapping[level], mapping[level]));
    image.setColorTable(colours);
    QImage out = image.convertToFormat(QImage::Format_RGB32);
    if (core::TestFlag(core::BoxShown)) {
        const VideoSettings r = calibration.Record();
        QPainter painter(&out);
        display::QPainterSurface surface(painter);
        display::DeviceContext dc(&surface);
        dc.SelectPen(display::SharedPens().red);
        dc.SelectBrush(display::Brush{display::BrushStyle::Null});
        dc.Rectangle(r.boxLeft, r.boxTop, r.boxRight, r.boxBottom);
        const int cy = (r.boxTop + r.boxBottom) / 2, cx = (r.boxLeft + r.boxRight) / 2;
        dc.MoveTo(r.boxLeft, cy);
        dc.LineTo(r.boxRight, cy);
        dc.MoveTo(cx, r.boxTop);
        dc.LineTo(cx, r.boxBottom);
    }
    return out;
}

LiveView::LiveView(VideoCalibration& calibration, QWidget* parent)
    : QWidget(parent), m_calibration(calibration) {
    setObjectName("VIEW");
    setFixedSize(kViewWidth, kViewHeight);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void LiveView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawImage(0, 0, CalibrationPicture(m_calibration));
}

void LiveView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const QPoint p = event->position().toPoint();
    m_calibration.MousePress(p.x(), p.y());
    setCursor(Qt::CrossCursor);
    grabMouse();
}

void LiveView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    m_calibration.MouseMove(p.x(), p.y());
}

void LiveView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const QPoint p = event->position().toPoint();
    m_calibration.MouseRelease(p.x(), p.y());
    setCursor(Qt::ArrowCursor);
    releaseMouse();
}

// ---- The window ----

CalibrationWindow::CalibrationWindow(std::uint32_t eye, std::uint32_t system,
                                     std::function<void(bool)> spotLamp, QObject* parent)
    : QObject(parent), m_spotLamp(std::move(spotLamp)) {
    m_calibration.SwitchSpotOn(system);
    CreateWindows(eye, system);
    m_calibration.Start(eye, system);
    // Looked at once per field period, so that the threads never post events.
    connect(&m_timer, &QTimer::timeout, this, &CalibrationWindow::Poll);
    m_timer.start(20);
    Poll();
}

CalibrationWindow::~CalibrationWindow() {
    Close();
}

void CalibrationWindow::CreateWindows(std::uint32_t eye, std::uint32_t system) {
    zel::ui::ClientArea* area = shell::ChildWindowParent();
    zel::ui::WindowClasses().Register("CALVIDEOTXT");
    const int y = std::max(65, ((area ? area->height() : 0) - kViewHeight) / 2);
    m_report = new CalibrationReportView(m_calibration);
    m_view = new LiveView(m_calibration);
    m_bar = new zel::ui::ButtonBar(kToolBar, [](std::uint32_t id) { shell::PostCommand(id); });
    if (QMainWindow* main = MainWindow()) main->addToolBar(Qt::TopToolBarArea, m_bar.data());
    if (!area) return;
    m_reportSub = area->CreateChild(
        {"CALVIDEOTXT", "Video Calibration Report", 0, y, kReportWidth, kReportHeight}, m_report);
    m_viewSub = area->CreateChild(
        {"VIEW", LiveViewTitle(eye, system), kReportWidth, y, kViewWidth, kViewHeight, false},
        m_view);
    // Left open: the view's 768 x 576 is its picture; the frame and caption come around it.
    if (m_viewSub) {
        m_viewSub->setFixedSize(m_viewSub->sizeHint().expandedTo(m_viewSub->minimumSizeHint()));
        m_viewSub->installEventFilter(this);
    }
    if (m_reportSub) m_reportSub->installEventFilter(this);
}

// Closing either child window closes the calibration without saving.
bool CalibrationWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Close && !m_closed &&
        (watched == m_viewSub.data() || watched == m_reportSub.data())) {
        event->ignore();
        shell::PostCommand(kCmdVideoCloseNoSave);
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void CalibrationWindow::Poll() {
    if (m_viewPending.exchange(false) && m_view) m_view->update();
    if (m_reportPending.exchange(false) && m_report) m_report->update();
    if (m_beepPending.exchange(false)) QApplication::beep();
}

SliderDialog* CalibrationWindow::Slider(std::uint32_t command) const {
    for (const auto& d : m_sliders)
        if (d && !d->Finished() && d->Command() == command) return d.data();
    return nullptr;
}

void CalibrationWindow::ToggleSlider(std::uint32_t command) {
    if (SliderDialog* open = Slider(command)) {
        open->Abandon();
        return;
    }
    QWidget* owner = shell::MainWindowWidget();
    SliderDialog* d = nullptr;
    if (command == kCmdVideoGain)
        d = new GainDialog(m_calibration, owner);
    else if (command == kCmdVideoOffset)
        d = new OffsetDialog(m_calibration, owner);
    else if (command == kCmdVideoThreshold)
        d = new ThresholdDialog(m_calibration, owner);
    else
        d = new DiameterDialog(m_calibration, owner);
    d->SetClosedHandler([this](SliderDialog& closed) {
        InvalidateReport();
        closed.deleteLater();
    });
    m_sliders.push_back(d);
    d->ShowModeless();
}

void CalibrationWindow::Command(std::uint32_t id) {
    if (m_closed) return;
    switch (id) {
        case kCmdVideoSaveClose:
            SaveAndClose();
            return;
        case kCmdVideoCloseNoSave:
            Close();
            return;
        case kCmdVideoGain:
        case kCmdVideoOffset:
        case kCmdVideoThreshold:
        case kCmdVideoDiameter:
            ToggleSlider(id);
            return;
        case kCmdVideoDefaults:
            m_calibration.Defaults();
            for (std::uint32_t c : {kCmdVideoGain, kCmdVideoOffset})
                if (SliderDialog* d = Slider(c)) d->ShowRecordValue();
            return;
        case kCmdVideoAutoThreshold:
            m_calibration.AutoThreshold();
            return;
        case kCmdVideoAutoBox:
            m_calibration.ToggleSearch();
            return;
        case kCmdVideoBinaryView:
            m_calibration.ToggleBinaryView();
            return;
        case kCmdVideoThreeBandView:
            m_calibration.ToggleThreeBandView();
            return;
        case kCmdVideoValley:
            m_calibration.Valley();
            return;
        default:
            return;
    }
}

void CalibrationWindow::SaveAndClose() {
    QWidget* owner = shell::MainWindowWidget();
    switch (m_calibration.SaveChecked()) {
        case SaveOutcome::SearchStopped:
            return;
        case SaveOutcome::TooLarge:
            zel::ui::MessageBox(owner, "La boîte est trop grande", "",
                                zel::ui::MbOk | zel::ui::MbIconStop);
            return;
        case SaveOutcome::TooSmall:
            zel::ui::MessageBox(owner, "La boîte est trop petite", "",
                                zel::ui::MbOk | zel::ui::MbIconStop);
            return;
        case SaveOutcome::Failed:
            // Sound behaviour: a file that cannot be written is reported and the window stays.
            core::ReportError(core::kError, 99, "SYS.CVI.SAV.000");
            return;
        case SaveOutcome::Saved:
            Close();
            return;
    }
}

void CalibrationWindow::Close() {
    if (m_closed) return;
    m_closed = true;
    m_calibration.Stop();
    m_timer.stop();
    for (const auto& d : m_sliders)
        if (d) {
            d->SetClosedHandler({});
            d->Abandon();
            delete d.data();
        }
    m_sliders.clear();
    delete m_bar.data();
    delete m_reportSub.data();
    delete m_viewSub.data();
    m_report = nullptr;
    m_view = nullptr;
    m_calibration.Release();
    zel::ui::WindowClasses().Unregister("CALVIDEOTXT");
}

void CalibrationWindow::UpdateToolBar() {
    if (!m_bar) return;
    static const std::pair<std::uint32_t, std::uint64_t> kChecks[] = {
        {kCmdVideoBinaryView, core::BinaryView},
        {kCmdVideoThreeBandView, core::ThreeBandView},
        {kCmdVideoGain, core::GainDialogOpen},
        {kCmdVideoOffset, core::OffsetDialogOpen},
        {kCmdVideoThreshold, core::ThresholdDialogOpen},
        {kCmdVideoDiameter, core::DiameterDialogOpen},
        {kCmdVideoAutoBox, core::AutoBoxSearch}};
    for (const auto& [id, flag] : kChecks)
        m_bar->SetChecked(static_cast<int>(id), core::TestFlag(flag));
}

bool CalibrationWindow::LoadSettings(VideoSettings& s) {
    return LoadVideoSettingsFile(s, PatientVideoSettingsPath(s.eye, s.system));
}

bool CalibrationWindow::SaveSettings(VideoSettings& s) {
    return SaveVideoSettingsFile(s, PatientVideoSettingsPath(s.eye, s.system));
}

void CalibrationWindow::ShowValleyError() {
    zel::ui::MessageBox(shell::MainWindowWidget(), "", "Error", zel::ui::MbOk);
}

void CalibrationWindow::GreyMenus() {
    shell::GreyMenusForAcquisition();
}

void CalibrationWindow::RestoreMenus() {
    shell::RestoreMenusAfterAcquisition();
}

void CalibrationWindow::SwitchSpotLamp(bool on) {
    if (m_spotLamp) m_spotLamp(on);
}

// ---- The entry ----

VideoCalibrationEntry::~VideoCalibrationEntry() {
    Close();
}

CalibrationWindow* VideoCalibrationEntry::Window() const {
    return m_window && !m_window->Closed() ? m_window.get() : nullptr;
}

void VideoCalibrationEntry::Close() {
    if (m_window) m_window->Close();
    m_window.reset();
}

void VideoCalibrationEntry::Command(std::uint32_t word) {
    const std::uint32_t id = core::CommandId(word);
    switch (id) {
        case core::kCmdVideoGoggles:
        case core::kCmdVideoFreeField:
        case core::kCmdVideoHelmet:
            core::ClearMenuFlags(core::GogglesSelected | core::FreeFieldSelected |
                                 core::HelmetSelected);
            core::SetMenuFlags(id == core::kCmdVideoGoggles     ? core::GogglesSelected
                               : id == core::kCmdVideoFreeField ? core::FreeFieldSelected
                                                                : core::HelmetSelected);
            return;
        case core::kCmdVideoRight:
        case core::kCmdVideoLeft:
            core::ClearMenuFlags(core::RightEyeSelected | core::LeftEyeSelected);
            core::SetMenuFlags(id == core::kCmdVideoRight ? core::RightEyeSelected
                                                          : core::LeftEyeSelected);
            return;
        case core::kCmdVideoCalibration:
        case core::kCmdVideoNew: {
            // One window at a time, for an open patient, never beside an acquisition.
            if (Window() || !core::TestFlag(core::PatientOpen) ||
                core::AnyFlag(core::AcquisitionRunning))
                return;
            std::uint32_t eye = SelectedEye(), system = SelectedSystem();
            if (id == core::kCmdVideoNew) {
                VideoNewDialog dialog(eye, system, shell::MainWindowWidget());
                if (dialog.Exec() != zel::ui::IdOk) return;
                eye = dialog.Eye();
                system = dialog.System();
            }
            m_window.reset();
            m_window = std::make_unique<CalibrationWindow>(eye, system, m_spotLamp);
            return;
        }
        default:
            // A window closed by its own command stays, inert, until the next one opens.
            if (CalibrationWindow* w = Window()) w->Command(id);
            return;
    }
}

void InstallVideoCalibration(VideoCalibrationEntry& entry, core::CommandEntries& entries,
                             core::ShellHooks& hooks) {
    entries.Set(core::CommandOwner::VideoCalibration,
                [&entry](std::uint32_t word) { entry.Command(word); });
    hooks.updateVideoToolbar = [&entry] {
        if (CalibrationWindow* w = entry.Window()) w->UpdateToolBar();
    };
    // An open calibration still reads its board.
    hooks.stopGrabbers = [&entry, stop = hooks.stopGrabbers] {
        entry.Close();
        if (stop) stop();
    };
}

}  // namespace zel::video::ui
