#pragma once
// DLGRESSACCADE: the six windows and ours, the resolution, the tolerance, the print-outs.

#include "results/ui/resultsdialog.h"

namespace zel::saccade::ui {

struct SaccadeResultSet;

class SaccadeResultsDialog : public results::ui::ResultsDialog {
public:
    SaccadeResultsDialog(SaccadeResultSet& r, QWidget* owner = nullptr);

protected:
    void OnCommand(int id, zel::ui::Notify what) override;
    void CloseResults() override;
    void ChangeResolution() override;
    void PrintResults() override;

private:
    SaccadeResultSet& m_r;
    int m_slot;
};

}  // namespace zel::saccade::ui
