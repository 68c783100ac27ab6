#pragma once
// The four windows of a pursuit result set: "COPUR" the eye position, "VITESSEPUR" the eye
// and target positions with their velocities below, "REPORTPUR" the numeric report and
// "NUAGEPUR" the velocity cloud.

#include "results/ui/reportwindow.h"
#include "results/ui/tracewindow.h"

namespace zel::pursuit::ui {

struct PursuitResultSet;

class CoPurWindow : public results::ui::TraceWindow {
    Q_OBJECT
public:
    explicit CoPurWindow(PursuitResultSet& r, QWidget* parent = nullptr);

protected:
    void ZonesChanged() override;
    void OnWindowCommand(std::uint32_t id) override;

private:
    PursuitResultSet& m_r;
};

class VitessePurWindow : public results::ui::TraceWindow {
    Q_OBJECT
public:
    explicit VitessePurWindow(PursuitResultSet& r, QWidget* parent = nullptr);

protected:
    void DrawOverlays(display::DeviceContext& dc) override;
    void ZonesChanged() override;
    void OnWindowCommand(std::uint32_t id) override;

private:
    PursuitResultSet& m_r;
};

class ReportPurWindow : public results::ui::ReportWindow {
    Q_OBJECT
public:
    explicit ReportPurWindow(PursuitResultSet& r, QWidget* parent = nullptr);

protected:
    void Draw(display::DeviceContext& dc) override;
    void OnWindowCommand(std::uint32_t id) override;

private:
    PursuitResultSet& m_r;
};

class NuagePurWindow : public results::ui::ReportWindow {
    Q_OBJECT
public:
    explicit NuagePurWindow(PursuitResultSet& r, QWidget* parent = nullptr);

protected:
    void Draw(display::DeviceContext& dc) override;
    void OnWindowCommand(std::uint32_t id) override;

private:
    PursuitResultSet& m_r;
};

}  // namespace zel::pursuit::ui
