#pragma once
// The numeric report window ("REPORT") of a caloric result set: the report grid with the
// clinical indices, repainted from the analysis.

#include "caloric/ui/caloricui.h"
#include "display/ui/imagecanvas.h"

#include <QWidget>

namespace zel::caloric::ui {

class ReportWindow : public QWidget {
public:
    explicit ReportWindow(const CaloricResultSet& results, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const CaloricResultSet& m_results;
    display::ImageCanvas m_canvas;
};

// The report window of the result set in the workstation's client area.
void CreateReportWindow(CaloricResultSet& results);

}  // namespace zel::caloric::ui
