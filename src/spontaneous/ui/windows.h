#pragma once
// The two windows of a spontaneous result set: "NYSTSPONT", the nystagmus trace with its
// beats and zones, and "REPORTSPONT", the numeric report.

#include "results/ui/reportwindow.h"
#include "results/ui/tracewindow.h"

namespace zel::spontaneous::ui {

struct SpontaneousResultSet;

inline constexpr const char* kTraceTitle = "Spontané - Nystagmus";         // catalogue entry 31
inline constexpr const char* kReportTitle = "Spontané - Rapport chiffré";  // entry 32

class NystSpontWindow : public results::ui::TraceWindow {
    Q_OBJECT
public:
    explicit NystSpontWindow(SpontaneousResultSet& r, QWidget* parent = nullptr);

protected:
    void DrawOverlays(display::DeviceContext& dc) override;
    void ZonesChanged() override;
    void BeatsChanged() override;
    void OnWindowCommand(std::uint32_t id) override;

private:
    SpontaneousResultSet& m_r;
};

class ReportSpontWindow : public results::ui::ReportWindow {
    Q_OBJECT
public:
    explicit ReportSpontWindow(SpontaneousResultSet& r, QWidget* parent = nullptr);

protected:
    void Draw(display::DeviceContext& dc) override;
    void OnWindowCommand(std::uint32_t id) override;

private:
    SpontaneousResultSet& m_r;
};

}  // namespace zel::spontaneous::ui
