#pragma once
// The saccade examination's dialog templates, window classes and menus.

#include "ui/dialog.h"
#include "ui/menu.h"

namespace zel::saccade::ui {

// DLGSACPARAM "Paramètrage des Saccades".
extern const zel::ui::DialogTemplate kDlgSacParam;
inline constexpr int kIdHorizontal = 1021;
inline constexpr int kIdVertical = 1022;
inline constexpr int kIdSequenceCombo = 1038;
inline constexpr int kIdStepList = 1039;
inline constexpr int kIdManual = 1093;
inline constexpr int kIdAutomatic = 1094;

// DLGTOLSAC "Tolérance de la recherche des saccades".
extern const zel::ui::DialogTemplate kDlgTolSac;
inline constexpr int kIdPlateau = 1096;
inline constexpr int kIdMicroWindow = 1062;
inline constexpr int kIdFastDivisor = 1060;
inline constexpr int kIdSlowDivisor = 1061;
inline constexpr int kIdDefault = 3;

// DLGRESSACCADE: the window check boxes.
extern const zel::ui::DialogTemplate kDlgResSaccade;
inline constexpr int kIdShowCurve = 1092;      // "Courbe"
inline constexpr int kIdShowCalc = 1095;       // "Calcul"
inline constexpr int kIdShowReport = 1051;     // "Rapport chiffré"
inline constexpr int kIdShowVelocity = 1050;   // "Vitesse"
inline constexpr int kIdShowLatency = 1098;    // "Latence"
inline constexpr int kIdShowPrecision = 1097;  // "Precision"
inline constexpr int kIdShowMainSeq = 1099;    // ours: "Séquence principale"
inline constexpr int kIdToleranceModify = 11;

inline constexpr const char* kTraceClass = "COSAC";
inline constexpr const char* kCalcClass = "CASAC";
inline constexpr const char* kReportClass = "REPORTSAC";
inline constexpr const char* kVelocityClass = "VITESSESAC";
inline constexpr const char* kLatencyClass = "LATENCESAC";
inline constexpr const char* kPrecisionClass = "PRECISIONSAC";
inline constexpr const char* kMainSeqClass = "SEQPRINCSAC";

inline constexpr const char* kTraceTitle = "Saccade - Trac\xC3\xA9";
inline constexpr const char* kCalcTitle = "Saccade - Calcul";
inline constexpr const char* kReportTitle = "Saccade - Rapport chiffr\xC3\xA9";
inline constexpr const char* kVelocityTitle = "Saccade - Vitesse";
inline constexpr const char* kLatencyTitle = "Saccade - Latence";
inline constexpr const char* kPrecisionTitle =
    "Saccade - Pr\xC3\xA9"
    "cision";
inline constexpr const char* kMainSeqTitle = "Saccade - S\xC3\xA9quence principale";

extern const zel::ui::MenuTemplate kMenuCoSac;
extern const zel::ui::MenuTemplate kMenuCaSac;
extern const zel::ui::MenuTemplate kMenuReSac;
extern const zel::ui::MenuTemplate kMenuVitLatPreSac;

}  // namespace zel::saccade::ui
