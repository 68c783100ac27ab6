#include "printing/ui/printalldialog.h"

#include "core/config.h"

#include <QApplication>
#include <QMessageBox>
#include <QMetaObject>
#include <QPointer>

namespace zel::printing::ui {

using examination::TestType;
using zel::ui::ControlKind;
using zel::ui::Disabled;
using zel::ui::IdCancel;
using zel::ui::IdOk;
using zel::ui::IdStatic;
using zel::ui::Notify;

const zel::ui::DialogTemplate kDlgPrintAll{
    "DLGPRINTALL",
    "Imprimer tous les résultats",
    460,
    330,
    {
        {ControlKind::GroupBox, IdStatic, "Type", 10, 8, 440, 96},
        {ControlKind::RadioButton, kIdAllDates, "Toutes les dates", 22, 30, 200, 22, Disabled, 1},
        {ControlKind::RadioButton, kIdMostRecent, "La date la plus récente", 22, 54, 200, 22, 0, 1},
        {ControlKind::RadioButton, kIdGivenDate, "La date donnée", 22, 78, 200, 22, Disabled, 1},
        {ControlKind::Edit, kIdDate, "", 240, 76, 120, 24, Disabled},
        {ControlKind::GroupBox, IdStatic, "Test", 10, 112, 440, 120},
        {ControlKind::CheckBox, kIdSaccade, "Saccade", 22, 134, 130, 22},
        {ControlKind::CheckBox, kIdPursuit, "Poursuite", 22, 158, 130, 22},
        {ControlKind::CheckBox, kIdPendular, "Pendulaire", 22, 182, 130, 22},
        {ControlKind::CheckBox, kIdSpontaneous, "Spontané", 162, 134, 130, 22},
        {ControlKind::CheckBox, kIdCaloric, "Calorique", 162, 158, 130, 22},
        {ControlKind::CheckBox, kIdHalmagyi, "Halmagyi", 162, 182, 130, 22, Disabled},
        {ControlKind::CheckBox, kIdPosition, "Position", 302, 134, 130, 22, Disabled},
        {ControlKind::CheckBox, kIdOpto, "Opto", 302, 158, 130, 22, Disabled},
        {ControlKind::CheckBox, kIdGaze, "Gaze", 302, 182, 130, 22, Disabled},
        {ControlKind::GroupBox, IdStatic, "Action", 10, 240, 440, 78},
        {ControlKind::DefaultButton, IdOk, "OK", 80, 270, 120, 30},
        {ControlKind::Button, IdCancel, "Abandonner", 260, 270, 120, 30},
    }};

const zel::ui::DialogTemplate kDlgPrintConfig{
    "DLGPRINTCONFIG",
    "Configuration impression",
    380,
    230,
    {
        {ControlKind::Label, IdStatic, "Type ", 16, 20, 60, 22},
        {ControlKind::RadioButton, kIdColour, "Couleur", 90, 18, 120, 24, 0, 1},
        {ControlKind::RadioButton, kIdMonochrome, "Monochrome", 220, 18, 140, 24, 0, 1},
        {ControlKind::Label, IdStatic, "Type ", 16, 62, 60, 22},
        {ControlKind::ComboBox, kIdSecondType, "", 90, 58, 200, 26},
        {ControlKind::GroupBox, IdStatic, "Action", 10, 110, 360, 106},
        {ControlKind::DefaultButton, IdOk, "OK", 50, 150, 120, 30},
        {ControlKind::Button, IdCancel, "Abandonner", 210, 150, 120, 30},
    }};

namespace {

struct Box {
    TestType type;
    int id;
};
constexpr Box kBoxes[] = {{TestType::Saccade, kIdSaccade},
                          {TestType::Pursuit, kIdPursuit},
                          {TestType::Pendular, kIdPendular},
                          {TestType::Spontaneous, kIdSpontaneous},
                          {TestType::Caloric, kIdCaloric}};

}  // namespace

PrintAllDialog::PrintAllDialog(QWidget* owner, std::string configPath)
    : Dialog(kDlgPrintAll, owner), m_config(std::move(configPath)) {}

void PrintAllDialog::OnInit() {
    const PrintAllKeys keys = ReadPrintAllKeys(m_config);
    for (const Box& b : kBoxes) CheckItem(b.id, keys.Selected(b.type));
}

void PrintAllDialog::OnCommand(int id, Notify what) {
    if (id == IdOk && what == Notify::Clicked) {
        PrintAllKeys keys;
        for (const Box& b : kBoxes) keys.Select(b.type, IsItemChecked(b.id));
        WritePrintAllKeys(keys, m_config);
        // Only the most recent date prints; the other choices are not offered.
        if (IsItemChecked(kIdMostRecent)) EndDialog(IdOk);
        return;
    }
    Dialog::OnCommand(id, what);
}

PrintConfigDialog::PrintConfigDialog(QWidget* owner, std::string configPath)
    : Dialog(kDlgPrintConfig, owner), m_config(std::move(configPath)) {}

void PrintConfigDialog::OnInit() {
    const bool colour = core::ReadIntKey("PRINTER", "color", 0, m_config) != 0;
    CheckItem(kIdColour, colour);
    CheckItem(kIdMonochrome, !colour);
}

void PrintConfigDialog::OnCommand(int id, Notify what) {
    if (id == IdOk && what == Notify::Clicked) {
        core::WriteStringKey("PRINTER", "color", IsItemChecked(kIdMonochrome) ? "0" : "1",
                             m_config);
        EndDialog(IdOk);
        return;
    }
    Dialog::OnCommand(id, what);
}

bool ShowPrintAllDialog(QWidget* owner, const std::string& configPath) {
    PrintAllDialog dialog(owner, configPath);
    return dialog.Exec() == IdOk;
}

void ShowPrintConfigDialog(QWidget* owner, const std::string& configPath) {
    PrintConfigDialog dialog(owner, configPath);
    dialog.Exec();
}

std::string PrintAllFailureText(const PatientFileResult& result) {
    std::string text;
    for (const PrintedSection& s : result.sections)
        if (!s.failure.empty())
            text += std::string(PatientFileTypeName(s.type)) + " : " + s.failure + "\n";
    if (text.empty()) return text;
    return "Ces examens n'ont pas pu être imprimés :\n" + text +
           "Les autres pages ont été imprimées.";
}

std::function<void(const PatientFileResult&)> PrintAllFailureBox(QWidget* owner) {
    QPointer<QWidget> parent(owner);
    return [parent](const PatientFileResult& result) {
        const std::string text = PrintAllFailureText(result);
        if (text.empty()) return;
        QObject* target =
            parent ? static_cast<QObject*>(parent.data()) : QCoreApplication::instance();
        if (!target) return;
        QMetaObject::invokeMethod(
            target,
            [parent, text] {
                QMessageBox::warning(parent, QString::fromUtf8("Imprimer Dossier"),
                                     QString::fromStdString(text));
            },
            Qt::QueuedConnection);
    };
}

}  // namespace zel::printing::ui
