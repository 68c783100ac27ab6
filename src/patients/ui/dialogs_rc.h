#pragma once
// Dialog templates of the patient commands.

#include "ui/dialog.h"

namespace zel::patients::ui {

// Control identifiers shared by the patient dialogs.
enum PatientControl : int {
    IdName = 1000,  // "Nom"
    IdFirstName = 1001,
    IdSex = 1002,
    IdBirth = 1003,
    IdDatabase = 1010,  // "Classeur utilisé"
    IdPatientList = 1011,
    IdSearchName = 1012,
    IdDeleteButton = 1013,
    IdExportButton = 1014,
    IdStatus1 = 1015,
    IdStatus2 = 1016,
    IdStatus3 = 1017,
    IdTagList = 1100,
    IdTagValue = 1001,
    IdTagLabel = 1101,
};

extern const zel::ui::DialogTemplate kDlgNewPat;
extern const zel::ui::DialogTemplate kDlgModPat;
extern const zel::ui::DialogTemplate kDlgLoadPat;
extern const zel::ui::DialogTemplate kDlgDelPat;
extern const zel::ui::DialogTemplate kDlgDbCompact;
extern const zel::ui::DialogTemplate kDlgExport;
extern const zel::ui::DialogTemplate kDlgDataComp;

}  // namespace zel::patients::ui
