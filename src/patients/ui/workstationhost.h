#pragma once
// The patient commands inside the workstation: its main window, information window, menus
// and current database.

#include "patients/ui/patientmanagement.h"

#include <cstdint>
#include <functional>

namespace zel::patients::ui {

PatientUiHost WorkstationPatientHost();

// Each examination's close operation, run by ClosePatient before the patient goes.
void AddResultCloser(std::function<void()> closer);

// The workstation's patient management (made on first use with WorkstationPatientHost).
PatientManagement& WorkstationPatients();
// The entry the shell routes the "Patient" menu to, and its close operation.
void PatientCommand(std::uint32_t word);
void ClosePatient();

}  // namespace zel::patients::ui
