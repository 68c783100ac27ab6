#pragma once
// DLGRESSPONTANE: the common controls of a results dialog, and the retained values of the
// position with "Droite", "Gauche" and "Accepter".

#include "results/ui/resultsdialog.h"

namespace zel::spontaneous::ui {

struct SpontaneousResultSet;

class SpontaneousResultsDialog : public results::ui::ResultsDialog {
public:
    SpontaneousResultsDialog(SpontaneousResultSet& r, QWidget* owner = nullptr);

protected:
    void OnInit() override;
    void OnCommand(int id, zel::ui::Notify what) override;
    void CloseResults() override;
    void ChangeResolution() override;
    void PrintResults() override;

private:
    SpontaneousResultSet& m_r;
    int m_slot;
};

}  // namespace zel::spontaneous::ui
