#pragma once
// DLGTOLSAC: the four saccade tolerances on track bars; "OK" stores them and ends with 0,
// "Abandonner" ends with 1, "Défaut" moves the bars to 4, 6, 12 and 22.

#include "saccade/analysis.h"
#include "ui/dialog.h"

namespace zel::saccade::ui {

class SaccadeToleranceDialog : public zel::ui::Dialog {
public:
    static constexpr int kChanged = 0;
    static constexpr int kUnchanged = 1;
    explicit SaccadeToleranceDialog(SaccadeTolerances& tolerances, QWidget* owner = nullptr);

protected:
    void OnInit() override;
    void OnCommand(int id, zel::ui::Notify what) override;

private:
    void Show(const SaccadeTolerances& t);
    SaccadeTolerances& m_tol;
};

// The dialog on the current tolerances: kChanged after "OK".
int RunSaccadeToleranceDialog(QWidget* owner);

}  // namespace zel::saccade::ui
