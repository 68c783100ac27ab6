#pragma once
// The numeric report window ("REPORT") and the butterfly chart of a caloric result set,
// repainted from the analysis.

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

// The butterfly chart window ("PAPILLON").
class ButterflyWindow : public QWidget {
public:
    explicit ButterflyWindow(const CaloricResultSet& results, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const CaloricResultSet& m_results;
    display::ImageCanvas m_canvas;
};

// The report and butterfly windows of the result set in the workstation's client area.
void CreateReportWindow(CaloricResultSet& results);

}  // namespace zel::caloric::ui
