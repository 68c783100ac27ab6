#pragma once
// The dialog templates and window menus of the pursuit test.

#include "ui/dialog.h"
#include "ui/menu.h"

namespace zel::pursuit::ui {

// DLGPURPARAM, "Paramétrage de la poursuite oculaire".
extern const zel::ui::DialogTemplate kDlgPurParam;
inline constexpr int kIdHorizontal = 1021;
inline constexpr int kIdVertical = 1022;
inline constexpr int kIdSine = 1023;
inline constexpr int kIdLinear = 1024;
inline constexpr int kIdSawtooth = 1025;
inline constexpr int kIdAmplitude1 = 1026;  // "16"
inline constexpr int kIdAmplitude2 = 5;     // "24"
inline constexpr int kIdAmplitude3 = 4;     // "32"
inline constexpr int kIdAmplitudeText = 1027;
inline constexpr int kIdPeriod1 = 7;  // "1"
inline constexpr int kIdPeriod2 = 9;  // "2"
inline constexpr int kIdPeriod3 = 8;  // "4"
inline constexpr int kIdPeriodText = 1028;
inline constexpr int kIdCustomAmplitude = 6;
inline constexpr int kIdCustomPeriod = 10;

// DLGRESPURSUIT, "Gestion des résultats de poursuite oculaire".
extern const zel::ui::DialogTemplate kDlgResPursuit;
inline constexpr int kIdShowTrace = 1100;     // "Courbe"
inline constexpr int kIdShowVelocity = 1101;  // "Vitesse"
inline constexpr int kIdShowReport = 1102;    // "Rapport chiffré"
inline constexpr int kIdShowCloud = 1103;     // "Nuage"

// The window classes, their titles and menu resources.
inline constexpr const char* kTraceClass = "COPUR";
inline constexpr const char* kVelocityClass = "VITESSEPUR";
inline constexpr const char* kReportClass = "REPORTPUR";
inline constexpr const char* kCloudClass = "NUAGEPUR";
inline constexpr const char* kTraceTitle = "Poursuite - Trace";
inline constexpr const char* kVelocityTitle = "Poursuite - Vitesse";
inline constexpr const char* kReportTitle = "Résultats Poursuite - Rapport chiffré";
inline constexpr const char* kCloudTitle = "Résultats Poursuite - Nuage";
extern const zel::ui::MenuTemplate kMenuCoPur;
extern const zel::ui::MenuTemplate kMenuVitessePur;
extern const zel::ui::MenuTemplate kMenuReportPur;
extern const zel::ui::MenuTemplate kMenuNuagePur;

// The values of the menus' items.
float GainFactorOf(std::uint32_t command);  // 0 for another command
int CloudScaleOf(std::uint32_t command);    // 0 for another command
int VelocityZoomOf(std::uint32_t command);  // 0 for another command

}  // namespace zel::pursuit::ui
