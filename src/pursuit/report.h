#pragma once
// The pursuit's numeric report, velocity cloud and velocity page, on the screen and on paper,
// and its print-outs.

#include "display/devicecontext.h"
#include "printing/printpage.h"
#include "pursuit/analysis.h"

#include <string>

namespace zel::pursuit {

inline constexpr const char* kReportHeading = "Rapport de la poursuite";
inline constexpr const char* kPrintReportTitle = "Résultats poursuite - Rapport chiffré";
inline constexpr const char* kPrintTraceTitle = "Résultats poursuite - Tracé";
inline constexpr const char* kPrintCloudTitle = "Résultats poursuite - Nuage";
inline constexpr const char* kPrintVelocityTitle = "Résultats poursuite - Vitesse";
// Our addition to the report, apart from the figures above it.
inline constexpr const char* kDesaccadedLeft = "Gain sans saccades gauche *";
inline constexpr const char* kDesaccadedRight = "Gain sans saccades droit *";
inline constexpr const char* kDesaccadedNote = "* ajout : oeil hors saccades de rattrapage / cible";

// "%.1f %%" and the other value texts of the report.
std::string PercentText(float v);
std::string SecondsText(float v);
std::string DegreesText(float v);
std::string VelocityText(float v);

// The report grid in the selected font: the title (the window's or the page's), the heading,
// the target and the recording, the gains and mean velocities, then our desaccaded gains.
void DrawPursuitReport(display::DeviceContext& dc, const PursuitAnalysis& a,
                       const std::string& title);

// The velocity cloud on a client (or zone) of width x height device pixels whose origin is at
// (left, top): target velocity across, eye velocity up, both × 100 × factor, in a square of
// ± scale × 100; the samples of the compute zones in yellow over all in grey.
void DrawPursuitCloud(display::DeviceContext& dc, const PursuitAnalysis& a, int left, int top,
                      int width, int height);

// The eye and target velocities against time on a zone of width x height device pixels.
void DrawPursuitVelocities(display::DeviceContext& dc, const PursuitAnalysis& a, int left, int top,
                           int width, int height);

// [PURSUIT] print_text, print_alltrace, print_cloud, print_vitesse (default 1 each).
struct PrintChoice {
    bool text = true;
    bool allTrace = true;
    bool cloud = true;
    bool velocity = true;
};
PrintChoice ReadPrintChoice();

// description: the test's description (the title block's first line); summary its second.
void PrintPursuitReport(printing::PrintPage& page, const PursuitAnalysis& a,
                        const std::string& description, const std::string& summary);
void PrintPursuitTrace(printing::PrintPage& page, const PursuitAnalysis& a,
                       const std::string& description, const std::string& summary);
void PrintPursuitCloud(printing::PrintPage& page, const PursuitAnalysis& a,
                       const std::string& description, const std::string& summary);
void PrintPursuitVelocity(printing::PrintPage& page, const PursuitAnalysis& a,
                          const std::string& description, const std::string& summary);
void PrintPursuit(printing::PrintPage& page, const PursuitAnalysis& a, const PrintChoice& choice,
                  const std::string& description, const std::string& summary);

}  // namespace zel::pursuit
