#pragma once
// The caloric examination's part of a patient file print: the most recent day's results.

namespace zel::printing {
class PatientFilePrinters;
}

namespace zel::caloric {

void RegisterPatientFilePrint(printing::PatientFilePrinters& printers);

}  // namespace zel::caloric
