#pragma once
// The dialog templates and window menus of the spontaneous test.

#include "ui/dialog.h"
#include "ui/menu.h"

namespace zel::spontaneous::ui {

// DLGSPONTPARAM, "Paramètrage des Positions".
extern const zel::ui::DialogTemplate kDlgSpontParam;
inline constexpr int kIdPositionName = 1040;  // editable drop-down list "Nom"

// DLGRESSPONTANE, "Gestion des résultats du nystagmus spontané".
extern const zel::ui::DialogTemplate kDlgResSpontane;
inline constexpr int kIdShowTrace = 1100;      // "Visualisation"
inline constexpr int kIdShowReport = 1101;     // "Rapport chiffré"
inline constexpr int kIdToleranceModify = 11;  // "Modifier" of "Tolérance du Nystagmus"
inline constexpr int kIdRetainedAmplitude = 1110;
inline constexpr int kIdRetainedVelocity = 1111;
inline constexpr int kIdRetainedFrequency = 1112;
inline constexpr int kIdRetainRight = 1113;  // "Droite"
inline constexpr int kIdRetainLeft = 1114;   // "Gauche"
inline constexpr int kIdAccept = 1115;       // "Accepter"

// The window classes and their menu resources.
inline constexpr const char* kTraceClass = "NYSTSPONT";
inline constexpr const char* kReportClass = "REPORTSPONT";
extern const zel::ui::MenuTemplate kMenuNySpont;
extern const zel::ui::MenuTemplate kMenuRepSpont;

}  // namespace zel::spontaneous::ui
