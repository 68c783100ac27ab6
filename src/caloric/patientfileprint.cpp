#include "caloric/patientfileprint.h"

#include "caloric/day.h"
#include "caloric/report.h"
#include "printing/patientfile.h"

namespace zel::caloric {

void RegisterPatientFilePrint(printing::PatientFilePrinters& printers) {
    printers.Register(examination::TestType::Caloric,
                      [](printing::PrintPage& page, const printing::ChosenTests& chosen) {
                          // The chosen tests are those of the most recent day, as is the day
                          // opened without one given.
                          CaloricAnalysis a;
                          if (!OpenCaloricDay(a, chosen.location, std::nullopt))
                              return std::string("tests caloriques illisibles");
                          PrintCaloricResults(a, page);
                          return std::string();
                      });
}

}  // namespace zel::caloric
