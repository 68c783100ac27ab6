#pragma once
// "Gestion des résultats de l'épreuve calorique" (DLGRESCALORIC) on the current slot's
// analysis, and the resolution dialog DLGMODRES of its four calibration factors.

#include "caloric/ui/caloricui.h"

#include <functional>

namespace zel::caloric::ui {

inline constexpr int kIdViewNystagmus = 1048;
inline constexpr int kIdViewCulmination = 1050;
inline constexpr int kIdViewReport = 1051;
inline constexpr int kIdViewButterfly = 1052;
inline constexpr int kIdInvertedRightWarm = 1056;
inline constexpr int kIdInvertedRightCold = 1055;
inline constexpr int kIdInvertedLeftWarm = 1049;
inline constexpr int kIdInvertedLeftCold = 1054;
inline constexpr int kIdSpontaneous = 1053;
inline constexpr int kIdModifyResolution = 10;
inline constexpr int kIdPrint = 1077;
inline constexpr int kIdClose = 8;

class CaloricResultsDialog : public zel::ui::Dialog {
public:
    // print: prints the analysis on a job of its own; close: CloseCaloricAnalysis and the slot.
    CaloricResultsDialog(CaloricResultSet& results, std::function<void()> print,
                         std::function<void()> close, QWidget* owner = nullptr);

protected:
    void OnInit() override;
    void OnCommand(int id, zel::ui::Notify what) override;

private:
    CaloricResultSet& m_results;
    std::function<void()> m_print, m_close;
};

// The four factors × 4 with "%.2f"; "OK" reads them back / 4, the mean again, and every present
// irrigation analysed again from its detection (hand edits are lost). True when accepted.
class ResolutionDialog : public zel::ui::Dialog {
public:
    explicit ResolutionDialog(CaloricAnalysis& a, QWidget* owner = nullptr);

protected:
    void OnInit() override;
    void OnCommand(int id, zel::ui::Notify what) override;

private:
    CaloricAnalysis& m_a;
};

// The windows of the result set repainted after a change.
void RepaintResultWindows(CaloricResultSet& results);

}  // namespace zel::caloric::ui
