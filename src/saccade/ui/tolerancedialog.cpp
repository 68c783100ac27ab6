#include "saccade/ui/tolerancedialog.h"

#include "saccade/results.h"
#include "saccade/ui/resources.h"

namespace zel::saccade::ui {

SaccadeToleranceDialog::SaccadeToleranceDialog(SaccadeTolerances& tolerances, QWidget* owner)
    : Dialog(kDlgTolSac, owner), m_tol(tolerances) {}

void SaccadeToleranceDialog::Show(const SaccadeTolerances& t) {
    SetSliderPos(kIdPlateau, t.plateau);
    SetSliderPos(kIdMicroWindow, t.microWindow);
    SetSliderPos(kIdFastDivisor, t.fastDivisor);
    SetSliderPos(kIdSlowDivisor, t.slowDivisor);
}

void SaccadeToleranceDialog::OnInit() {
    SetSliderRange(kIdPlateau, kPlateauRange.low, kPlateauRange.high);
    SetSliderRange(kIdMicroWindow, kMicroWindowRange.low, kMicroWindowRange.high);
    SetSliderRange(kIdFastDivisor, kFastDivisorRange.low, kFastDivisorRange.high);
    SetSliderRange(kIdSlowDivisor, kSlowDivisorRange.low, kSlowDivisorRange.high);
    Show(m_tol);
}

void SaccadeToleranceDialog::OnCommand(int id, zel::ui::Notify what) {
    if (what != zel::ui::Notify::Clicked) return;
    switch (id) {
        case zel::ui::IdOk:
            m_tol = Clamped({SliderPos(kIdPlateau), SliderPos(kIdFastDivisor),
                             SliderPos(kIdSlowDivisor), SliderPos(kIdMicroWindow)});
            EndDialog(kChanged);
            return;
        case zel::ui::IdCancel:
            EndDialog(kUnchanged);
            return;
        case kIdDefault:
            Show(SaccadeTolerances{});
            return;
        default:
            Dialog::OnCommand(id, what);
    }
}

int RunSaccadeToleranceDialog(QWidget* owner) {
    SaccadeToleranceDialog dialog(CurrentSaccadeTolerances(), owner);
    return dialog.Exec();
}

}  // namespace zel::saccade::ui
