#pragma once
// The windows of a saccade result set: "COSAC" the trace with the target jumps and the zones,
// "CASAC" the same trace with the detection, "REPORTSAC" the numeric report, the velocity,
// latency and precision plots, and our main-sequence plot.

#include "results/ui/reportwindow.h"
#include "results/ui/tracewindow.h"
#include "saccade/results.h"

namespace zel::saccade::ui {

struct SaccadeResultSet;

class CoSacWindow : public results::ui::TraceWindow {
    Q_OBJECT
public:
    explicit CoSacWindow(SaccadeResultSet& r, QWidget* parent = nullptr);

protected:
    void DrawOverlays(display::DeviceContext& dc) override;
    void ZonesChanged() override;
    void OnWindowCommand(std::uint32_t id) override;

private:
    SaccadeResultSet& m_r;
};

class CaSacWindow : public results::ui::TraceWindow {
    Q_OBJECT
public:
    explicit CaSacWindow(SaccadeResultSet& r, QWidget* parent = nullptr);

protected:
    void DrawOverlays(display::DeviceContext& dc) override;
    void OnWindowCommand(std::uint32_t id) override;

private:
    SaccadeResultSet& m_r;
};

class ReportSacWindow : public results::ui::ReportWindow {
    Q_OBJECT
public:
    explicit ReportSacWindow(SaccadeResultSet& r, QWidget* parent = nullptr);

protected:
    void Draw(display::DeviceContext& dc) override;
    void OnWindowCommand(std::uint32_t id) override;

private:
    SaccadeResultSet& m_r;
};

// The three plots, and ours, the main sequence (kind empty).
class PlotSacWindow : public results::ui::ReportWindow {
    Q_OBJECT
public:
    PlotSacWindow(SaccadeResultSet& r, std::optional<PlotKind> kind, QWidget* parent = nullptr);

protected:
    void Draw(display::DeviceContext& dc) override;
    void OnWindowCommand(std::uint32_t id) override;

private:
    SaccadeResultSet& m_r;
    std::optional<PlotKind> m_kind;
};

}  // namespace zel::saccade::ui
