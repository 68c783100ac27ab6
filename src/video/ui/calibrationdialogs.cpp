#include "video/ui/calibrationdialogs.h"

#include "core/appstate.h"
#include "core/commandids.h"
#include "display/graph.h"
#include "ui/dialogrules.h"
#include "video/calibration.h"
#include "video/videosettings.h"

#include <QMoveEvent>
#include <QShowEvent>

namespace zel::video::ui {

using zel::ui::ControlKind;
using zel::ui::IdCancel;
using zel::ui::IdOk;
using zel::ui::IdStatic;
using zel::ui::Notify;

namespace {

constexpr int kGainSlider = 1000, kGainText = 1001;
constexpr int kOffsetSlider = 1002, kOffsetText = 1003;
constexpr int kThresholdSlider = 1007, kThresholdText = 1006;
constexpr int kDiameterSlider = 1078, kDiameterText = 1079;

zel::ui::DialogTemplate SliderTemplate(const char* name, const char* caption, int slider,
                                       int text) {
    return {name,
            caption,
            300,
            112,
            {
                {ControlKind::Slider, slider, "", 12, 14, 210, 30},
                {ControlKind::Label, text, "", 230, 18, 58, 22, zel::ui::RightAlign},
                {ControlKind::DefaultButton, IdOk, "OK", 100, 70, 90, 28},
                {ControlKind::Button, IdCancel, "Abandonner", 198, 70, 90, 28},
            }};
}

// The main window, which the dialogs belong to.
QWidget* MainOf(QWidget* owner) {
    return owner ? owner->window() : nullptr;
}

}  // namespace

const zel::ui::DialogTemplate kDlgVideoNew{
    "DLGVIDEONEW",
    "Nouveau  Calibrage Video",
    300,
    170,
    {
        {ControlKind::GroupBox, IdStatic, "Côté", 10, 8, 130, 112},
        {ControlKind::CheckBox, zel::ui::kCheckRight, "Droite", 24, 36, 100, 22},
        {ControlKind::CheckBox, zel::ui::kCheckLeft, "Gauche", 24, 66, 100, 22},
        {ControlKind::GroupBox, IdStatic, "Type", 150, 8, 140, 112},
        {ControlKind::RadioButton, zel::ui::kRadioGoggles, "Lunettes", 164, 32, 110, 22, 0, 1},
        {ControlKind::RadioButton, zel::ui::kRadioFreeField, "Champ libre", 164, 60, 110, 22, 0, 1},
        {ControlKind::RadioButton, zel::ui::kRadioHelmet, "Casque", 164, 88, 110, 22, 0, 1},
        {ControlKind::DefaultButton, IdOk, "Commencer", 100, 132, 90, 28},
        {ControlKind::Button, IdCancel, "Abandonner", 200, 132, 90, 28},
    }};

const zel::ui::DialogTemplate kDlgGain = SliderTemplate("DLGGAIN", "Gain", kGainSlider, kGainText);
const zel::ui::DialogTemplate kDlgOffset =
    SliderTemplate("DLGOFFSET", "Offset", kOffsetSlider, kOffsetText);
const zel::ui::DialogTemplate kDlgThrMan =
    SliderTemplate("DLGTHRMAN", "Seuil", kThresholdSlider, kThresholdText);
const zel::ui::DialogTemplate kDlgDiaMan =
    SliderTemplate("DLGDIAMAN", "Diamètre", kDiameterSlider, kDiameterText);

// ---- DLGVIDEONEW ----

VideoNewDialog::VideoNewDialog(std::uint32_t eye, std::uint32_t system, QWidget* owner)
    : Dialog(kDlgVideoNew, owner), m_eye(eye), m_system(system) {
    setWindowModality(Qt::ApplicationModal);
}

void VideoNewDialog::OnInit() {
    CheckItem(zel::ui::kCheckRight, m_eye != kLeftEyeBit);
    CheckItem(zel::ui::kCheckLeft, m_eye == kLeftEyeBit);
    const int radio = m_system == kHelmet      ? zel::ui::kRadioHelmet
                      : m_system == kFreeField ? zel::ui::kRadioFreeField
                                               : zel::ui::kRadioGoggles;
    CheckItem(radio, true);
    zel::ui::DisableAbsentMountings(*this);
}

void VideoNewDialog::OnCommand(int id, Notify what) {
    if (zel::ui::KeepCheckBoxPairs(*this, id, what, false, false)) return;
    if (id == IdOk && what == Notify::Clicked) {
        m_eye = IsItemChecked(zel::ui::kCheckLeft) ? kLeftEyeBit : kRightEyeBit;
        if (IsItemChecked(zel::ui::kRadioHelmet))
            m_system = kHelmet;
        else if (IsItemChecked(zel::ui::kRadioFreeField))
            m_system = kFreeField;
        else
            m_system = kGoggles;
        EndDialog(IdOk);
        return;
    }
    Dialog::OnCommand(id, what);
}

// ---- The slider dialogs ----

SliderDialog::SliderDialog(const zel::ui::DialogTemplate& tmpl, int slider, int text,
                           std::uint32_t command, std::uint64_t flag, VideoCalibration& calibration,
                           QWidget* owner)
    : Dialog(tmpl, owner),
      m_calibration(calibration),
      m_slider(slider),
      m_text(text),
      m_command(command),
      m_flag(flag) {
    setAttribute(Qt::WA_DeleteOnClose, false);
}

void SliderDialog::OnInit() {
    static const std::pair<int, std::pair<int, int>> kRanges[] = {{kGainSlider, {0, 300}},
                                                                  {kOffsetSlider, {-100, 100}},
                                                                  {kThresholdSlider, {0, 255}},
                                                                  {kDiameterSlider, {90, 255}}};
    for (const auto& [id, range] : kRanges)
        if (id == m_slider) SetSliderRange(id, range.first, range.second);
    ShowRecordValue();
    core::SetMenuFlags(m_flag);
}

void SliderDialog::ShowRecordValue() {
    const int position = RecordPosition();
    SetSliderPos(m_slider, position);
    SetItemText(m_text, Text(SliderPos(m_slider)));
}

void SliderDialog::OnCommand(int id, Notify what) {
    if (m_finished) return;
    if (id == m_slider && what == Notify::Scroll) {
        const int position = SliderPos(m_slider);
        SetItemText(m_text, Text(position));
        Preview(position);
        return;
    }
    if (id == IdOk && what == Notify::Clicked) {
        Store(SliderPos(m_slider));
        Finish();
        EndDialog(IdOk);
        return;
    }
    if (id == IdCancel && what == Notify::Clicked) {
        Abandon();
        return;
    }
    Dialog::OnCommand(id, what);
}

void SliderDialog::Abandon() {
    if (m_finished) return;
    Restore();
    Finish();
    EndDialog(IdCancel);
}

void SliderDialog::Finish() {
    m_finished = true;
    core::ClearMenuFlags(m_flag);
    if (m_closed) m_closed(*this);
}

void SliderDialog::moveEvent(QMoveEvent* event) {
    Dialog::moveEvent(event);
    QWidget* main = MainOf(parentWidget());
    if (!main || !isVisible()) return;
    const QRect home = main->frameGeometry();
    const QRect mine = frameGeometry();
    if (!home.contains(mine)) {
        core::SetFlags(core::SliderPlacement);
        setProperty("zelOutside", true);
        return;
    }
    if (!property("zelOutside").toBool()) return;
    // Back inside from outside: the bottom edges meet, once.
    setProperty("zelOutside", false);
    core::ClearFlags(core::SliderPlacement);
    move(x(), y() + (home.bottom() - mine.bottom()));
}

int BoardSliderDialog::RecordPosition() const {
    return static_cast<int>(RecordValue() * 100.0f);  // truncated
}
std::string BoardSliderDialog::Text(int position) const {
    return display::FormatFixed(static_cast<float>(position) / 100.0f, 2);
}
void BoardSliderDialog::Preview(int position) {
    PreviewValue(static_cast<float>(position) / 100.0f);
}
void BoardSliderDialog::Store(int position) {
    StoreValue(static_cast<float>(position) / 100.0f);
}
void BoardSliderDialog::Restore() {
    m_calibration.RestoreBoard();
}

GainDialog::GainDialog(VideoCalibration& c, QWidget* owner)
    : BoardSliderDialog(kDlgGain, kGainSlider, kGainText, core::kCmdVideoGain, core::GainDialogOpen,
                        c, owner) {}
float GainDialog::RecordValue() const {
    return m_calibration.Record().gain;
}
void GainDialog::PreviewValue(float value) {
    m_calibration.PreviewGain(value);
}
void GainDialog::StoreValue(float value) {
    m_calibration.SetGain(value);
}

OffsetDialog::OffsetDialog(VideoCalibration& c, QWidget* owner)
    : BoardSliderDialog(kDlgOffset, kOffsetSlider, kOffsetText, core::kCmdVideoOffset,
                        core::OffsetDialogOpen, c, owner) {}
float OffsetDialog::RecordValue() const {
    return m_calibration.Record().offset;
}
void OffsetDialog::PreviewValue(float value) {
    m_calibration.PreviewOffset(value);
}
void OffsetDialog::StoreValue(float value) {
    m_calibration.SetOffset(value);
}

ThresholdDialog::ThresholdDialog(VideoCalibration& c, QWidget* owner)
    : SliderDialog(kDlgThrMan, kThresholdSlider, kThresholdText, core::kCmdVideoThreshold,
                   core::ThresholdDialogOpen, c, owner) {}
int ThresholdDialog::RecordPosition() const {
    return m_calibration.Record().threshold;
}
std::string ThresholdDialog::Text(int position) const {
    return std::to_string(position);
}
void ThresholdDialog::Preview(int position) {
    m_calibration.PreviewThreshold(position);
}
void ThresholdDialog::Store(int position) {
    m_calibration.SetThreshold(position);
}
void ThresholdDialog::Restore() {
    m_calibration.EndThresholdPreview();
}

DiameterDialog::DiameterDialog(VideoCalibration& c, QWidget* owner)
    : SliderDialog(kDlgDiaMan, kDiameterSlider, kDiameterText, core::kCmdVideoDiameter,
                   core::DiameterDialogOpen, c, owner) {}
int DiameterDialog::RecordPosition() const {
    return m_calibration.Record().diameter;
}
std::string DiameterDialog::Text(int position) const {
    return std::to_string(position);
}
void DiameterDialog::Store(int position) {
    m_calibration.SetDiameter(position);
}

// Left open: where the diameter dialog opens. It keeps clear of the picture, at the main
// window's lower right corner.
void DiameterDialog::showEvent(QShowEvent* event) {
    const bool first = !property("zelPlaced").toBool();
    SliderDialog::showEvent(event);
    QWidget* main = MainOf(parentWidget());
    if (!first || !main) return;
    setProperty("zelPlaced", true);
    const QRect home = main->frameGeometry();
    move(home.right() - frameGeometry().width() - 16,
         home.bottom() - frameGeometry().height() - 16);
}

}  // namespace zel::video::ui
