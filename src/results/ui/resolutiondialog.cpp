#include "results/ui/resolutiondialog.h"

#include "results/editing.h"

#include <QApplication>

namespace zel::results::ui {

using zel::ui::ControlKind;

const zel::ui::DialogTemplate kDlgModRes1{
    "DLGMODRES1",
    "Résolution",
    240,
    110,
    {
        {ControlKind::Label, zel::ui::IdStatic, "Résolution", 12, 18, 90, 20},
        {ControlKind::Edit, kIdResolutionEdit, "", 110, 14, 110, 24},
        {ControlKind::DefaultButton, zel::ui::IdOk, "OK", 20, 66, 90, 28},
        {ControlKind::Button, zel::ui::IdCancel, "Abandonner", 130, 66, 90, 28},
    }};

ResolutionDialog::ResolutionDialog(float& factor, bool saccade, QWidget* owner)
    : Dialog(kDlgModRes1, owner), m_factor(factor), m_saccade(saccade) {}

void ResolutionDialog::OnInit() {
    SetItemText(kIdResolutionEdit, FormatResolution(m_factor, m_saccade));
}

void ResolutionDialog::OnCommand(int id, zel::ui::Notify what) {
    if (id == zel::ui::IdOk && what == zel::ui::Notify::Clicked) {
        // A text that is no usable factor keeps the dialog open on it.
        if (!ParseResolution(ItemText(kIdResolutionEdit), m_factor)) {
            QApplication::beep();
            FocusItem(kIdResolutionEdit);
            return;
        }
        EndDialog(zel::ui::IdOk);
        return;
    }
    Dialog::OnCommand(id, what);
}

bool RunResolutionDialog(QWidget* owner, float& factor, bool saccade) {
    ResolutionDialog dialog(factor, saccade, owner);
    return dialog.Exec() == zel::ui::IdOk;
}

}  // namespace zel::results::ui
