#pragma once
// The patient commands inside the workstation: its main window, information window, menus
// and current database.

#include "patients/ui/patientmanagement.h"

#include <functional>
#include <vector>

namespace zel::patients::ui {

// Each examination's close operation, run before the patient goes. The composition root owns
// the list and gives it to the examinations as it registers them.
class ResultClosers {
public:
    void Add(std::function<void()> closer);
    void CloseAll() const;

private:
    std::vector<std::function<void()>> m_closers;
};

// The patient commands' host inside the workstation; the closers outlive it.
PatientUiHost WorkstationPatientHost(const ResultClosers& closers);

}  // namespace zel::patients::ui
