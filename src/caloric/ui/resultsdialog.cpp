#include "caloric/ui/resultsdialog.h"

#include "caloric/ui/reportwindow.h"

#include <QMdiSubWindow>

#include <cstdio>
#include <cstdlib>

namespace zel::caloric::ui {
namespace {

using zel::ui::ControlKind;
using zel::ui::DialogTemplate;
using zel::ui::IdCancel;
using zel::ui::IdOk;
using zel::ui::IdStatic;
using zel::ui::Notify;

const DialogTemplate kResultsTemplate{
    "DLGRESCALORIC",
    "Gestion des résultats de l'épreuve calorique",
    420,
    300,
    {
        {ControlKind::GroupBox, IdStatic, "Fenêtres", 10, 8, 190, 130},
        {ControlKind::CheckBox, kIdViewNystagmus, "Vue Nystagmus", 20, 30, 170, 22},
        {ControlKind::CheckBox, kIdViewCulmination, "Culmination", 20, 56, 170, 22},
        {ControlKind::CheckBox, kIdViewReport, "Rapport chiffré", 20, 82, 170, 22},
        {ControlKind::CheckBox, kIdViewButterfly, "Papillon", 20, 108, 170, 22},
        {ControlKind::GroupBox, IdStatic, "Sens de la réponse", 210, 8, 200, 130},
        {ControlKind::CheckBox, kIdInvertedRightWarm, "Inversé DC", 220, 30, 180, 22},
        {ControlKind::CheckBox, kIdInvertedRightCold, "Inversé DF", 220, 56, 180, 22},
        {ControlKind::CheckBox, kIdInvertedLeftWarm, "Inversé GC", 220, 82, 180, 22},
        {ControlKind::CheckBox, kIdInvertedLeftCold, "Inversé GF", 220, 108, 180, 22},
        {ControlKind::CheckBox, kIdSpontaneous, "Spontané", 20, 148, 170, 22, zel::ui::Disabled},
        {ControlKind::Label, IdStatic, "Résolution", 210, 150, 110, 22},
        {ControlKind::Button, kIdModifyResolution, "Modifier", 320, 146, 90, 26},
        {ControlKind::DefaultButton, IdOk, "OK", 10, 260, 90, 26},
        {ControlKind::Button, kIdPrint, "Imprimer", 112, 260, 90, 26},
        {ControlKind::Button, kIdClose, "Fermer", 214, 260, 90, 26},
        {ControlKind::Button, IdCancel, "Abandonner", 316, 260, 94, 26},
    }};

const DialogTemplate kResolutionTemplate{
    "DLGMODRES",
    "Résolution",
    300,
    200,
    {
        {ControlKind::Label, IdStatic, "Droite Chaud", 10, 14, 130, 22},
        {ControlKind::Edit, kIdRightWarm, "", 150, 10, 140, 26},
        {ControlKind::Label, IdStatic, "Gauche Chaud", 10, 48, 130, 22},
        {ControlKind::Edit, kIdLeftWarm, "", 150, 44, 140, 26},
        {ControlKind::Label, IdStatic, "Droite Froid", 10, 82, 130, 22},
        {ControlKind::Edit, kIdRightCold, "", 150, 78, 140, 26},
        {ControlKind::Label, IdStatic, "Gauche Froid", 10, 116, 130, 22},
        {ControlKind::Edit, kIdLeftCold, "", 150, 112, 140, 26},
        {ControlKind::DefaultButton, IdOk, "OK", 94, 160, 96, 26},
        {ControlKind::Button, IdCancel, "Abandonner", 194, 160, 96, 26},
    }};

// Check box of each irrigation index's inverted flag.
constexpr int kInvertedBoxes[kIrrigations] = {kIdInvertedRightWarm, kIdInvertedRightCold,
                                              kIdInvertedLeftWarm, kIdInvertedLeftCold};
// Edit of each irrigation index's factor.
constexpr int kFactorEdits[kIrrigations] = {kIdRightWarm, kIdRightCold, kIdLeftWarm, kIdLeftCold};

}  // namespace

void RepaintResultWindows(CaloricResultSet& results) {
    for (QMdiSubWindow* w : {results.report.data(), results.butterfly.data()})
        if (w && w->widget()) w->widget()->update();
}

CaloricResultsDialog::CaloricResultsDialog(CaloricResultSet& results, std::function<void()> print,
                                           std::function<void()> close, QWidget* owner)
    : Dialog(kResultsTemplate, owner),
      m_results(results),
      m_print(std::move(print)),
      m_close(std::move(close)) {}

void CaloricResultsDialog::OnInit() {
    CheckItem(kIdViewReport, !m_results.report.isNull());
    CheckItem(kIdViewButterfly, !m_results.butterfly.isNull());
    EnableItem(kIdViewNystagmus, false);
    EnableItem(kIdViewCulmination, false);
    for (int i = 0; i < kIrrigations; ++i) {
        CheckItem(kInvertedBoxes[i], m_results.caloric.inverted[static_cast<std::size_t>(i)]);
        EnableItem(kInvertedBoxes[i], m_results.caloric.Present(i));
    }
    CheckItem(kIdSpontaneous, m_results.caloric.spontaneousOn);
}

void CaloricResultsDialog::OnCommand(int id, Notify what) {
    if (what != Notify::Clicked) return;
    CaloricAnalysis& a = m_results.caloric;
    switch (id) {
        case IdOk:
            for (int i = 0; i < kIrrigations; ++i) {
                const bool inverted = IsItemChecked(kInvertedBoxes[i]);
                if (!a.Present(i)) continue;
                a.inverted[static_cast<std::size_t>(i)] = inverted;
                AnalyseIrrigation(a, i, kStepClassify);
            }
            if (!IsItemChecked(kIdViewReport) && m_results.report) delete m_results.report.data();
            if (!IsItemChecked(kIdViewButterfly) && m_results.butterfly)
                delete m_results.butterfly.data();
            if ((IsItemChecked(kIdViewReport) && !m_results.report) ||
                (IsItemChecked(kIdViewButterfly) && !m_results.butterfly)) {
                delete m_results.report.data();
                delete m_results.butterfly.data();
                CreateReportWindow(m_results);
                if (!IsItemChecked(kIdViewReport)) delete m_results.report.data();
                if (!IsItemChecked(kIdViewButterfly)) delete m_results.butterfly.data();
            }
            RepaintResultWindows(m_results);
            EndDialog(IdOk);
            return;
        case kIdModifyResolution: {
            ResolutionDialog resolution(a, this);
            if (resolution.Exec() == IdOk) RepaintResultWindows(m_results);
            return;
        }
        case kIdPrint:
            if (m_print) m_print();
            EndDialog(kIdPrint);
            return;
        case kIdClose:
            EndDialog(kIdClose);
            if (m_close) m_close();  // destroys the result set: nothing of it after this
            return;
        default:
            Dialog::OnCommand(id, what);
    }
}

ResolutionDialog::ResolutionDialog(CaloricAnalysis& a, QWidget* owner)
    : Dialog(kResolutionTemplate, owner), m_a(a) {}

void ResolutionDialog::OnInit() {
    for (int i = 0; i < kIrrigations; ++i) {
        char text[32];
        std::snprintf(text, sizeof text, "%.2f",
                      static_cast<double>(m_a.factor[static_cast<std::size_t>(i)] * 4.0f));
        SetItemText(kFactorEdits[i], text);
        EnableItem(kFactorEdits[i], m_a.Present(i));
    }
}

void ResolutionDialog::OnCommand(int id, Notify what) {
    if (id == IdOk && what == Notify::Clicked) {
        for (int i = 0; i < kIrrigations; ++i) {
            if (!m_a.Present(i)) continue;
            // "%f": the leading number of the text; what is not one leaves the factor as it was.
            const std::string text = ItemText(kFactorEdits[i]);
            char* end = nullptr;
            const float v = std::strtof(text.c_str(), &end);
            if (end != text.c_str()) m_a.factor[static_cast<std::size_t>(i)] = v / 4.0f;
        }
        UpdateMeanFactor(m_a);
        for (int i = 0; i < kIrrigations; ++i)
            if (m_a.Present(i)) AnalyseIrrigation(m_a, i, kStepDetect);
        EndDialog(IdOk);
        return;
    }
    Dialog::OnCommand(id, what);
}

}  // namespace zel::caloric::ui
