#include "caloric/ui/reportwindow.h"

#include "caloric/plot.h"
#include "caloric/report.h"
#include "shell/workstation.h"
#include "ui/childwindow.h"

namespace zel::caloric::ui {

ReportWindow::ReportWindow(const CaloricResultSet& results, QWidget* parent)
    : QWidget(parent), m_results(results) {
    setMinimumSize(300, 200);
}

void ReportWindow::paintEvent(QPaintEvent*) {
    m_canvas.Resize(width(), height(), display::kGray);
    m_canvas.Paint([this](display::DeviceContext& dc) {
        DrawCaloricReportGrid(dc, m_results.caloric, 0, false, m_results.label);
    });
    m_canvas.PaintOn(this);
}

ButterflyWindow::ButterflyWindow(const CaloricResultSet& results, QWidget* parent)
    : QWidget(parent), m_results(results) {
    setMinimumSize(300, 200);
}

void ButterflyWindow::paintEvent(QPaintEvent*) {
    m_canvas.Resize(width(), height(), display::kGray);
    m_canvas.Paint([this](display::DeviceContext& dc) {
        DrawButterfly(dc, m_results.caloric, width(), height());
    });
    m_canvas.PaintOn(this);
}

void CreateReportWindow(CaloricResultSet& results) {
    zel::ui::ClientArea* area = shell::ChildWindowParent();
    if (!area) return;
    auto* window = new ReportWindow(results);
    if (QMdiSubWindow* sub = area->CreateChild(
            {"REPORT", results.label, 0, 0, std::min(area->width(), 760), 560}, window)) {
        results.report = sub;
        area->ActivateChild(sub);
    }
    auto* butterfly = new ButterflyWindow(results);
    if (QMdiSubWindow* sub = area->CreateChild(
            {"PAPILLON", results.label, 40, 40, std::min(area->width(), 700), 420}, butterfly)) {
        results.butterfly = sub;
        area->ActivateChild(sub);
    }
}

}  // namespace zel::caloric::ui
