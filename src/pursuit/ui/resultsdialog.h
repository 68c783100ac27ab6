#pragma once
// DLGRESPURSUIT: which of the four windows are open, the resolution, the print-outs, closing.

#include "results/ui/resultsdialog.h"

namespace zel::pursuit::ui {

struct PursuitResultSet;

class PursuitResultsDialog : public results::ui::ResultsDialog {
public:
    PursuitResultsDialog(PursuitResultSet& r, QWidget* owner = nullptr);

protected:
    void CloseResults() override;
    void ChangeResolution() override;
    void PrintResults() override;

private:
    PursuitResultSet& m_r;
    int m_slot;
};

}  // namespace zel::pursuit::ui
