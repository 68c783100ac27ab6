#pragma once
// "Imprimer Dossier..." (DLGPRINTALL) and "Configurer l'impression..." (DLGPRINTCONFIG), and
// their place in the workstation: the print-all job on its thread, its failures told in a
// message box on the GUI thread.

#include "printing/patientfile.h"
#include "ui/dialog.h"

#include <functional>
#include <string>

class QWidget;

namespace zel::printing::ui {

// Control identifiers of DLGPRINTALL.
enum PrintAllControl {
    kIdAllDates = 1101,    // "Toutes les dates", disabled
    kIdMostRecent = 1102,  // "La date la plus récente"
    kIdGivenDate = 1103,   // "La date donnée", disabled
    kIdDate = 1104,        // its date field, disabled
    kIdSaccade = 1110,
    kIdPursuit = 1111,
    kIdPendular = 1112,
    kIdSpontaneous = 1113,
    kIdCaloric = 1114,
    kIdHalmagyi = 1115,  // "Halmagyi", "Position", "Opto", "Gaze": always disabled
    kIdPosition = 1116,
    kIdOpto = 1117,
    kIdGaze = 1118,
};

// Control identifiers of DLGPRINTCONFIG.
enum PrintConfigControl {
    kIdColour = 1201,      // "Couleur"
    kIdMonochrome = 1202,  // "Monochrome"
    kIdSecondType = 1203,  // the empty drop-down list, of no effect
};

extern const zel::ui::DialogTemplate kDlgPrintAll;
extern const zel::ui::DialogTemplate kDlgPrintConfig;

// The examination boxes, each set from its [PRINTER] key. OK writes the five keys, then closes
// with IdOk only when "La date la plus récente" is pressed; "Abandonner" closes with IdCancel.
class PrintAllDialog : public zel::ui::Dialog {
public:
    PrintAllDialog(QWidget* owner, std::string configPath);

protected:
    void OnInit() override;
    void OnCommand(int id, zel::ui::Notify what) override;

private:
    std::string m_config;
};

// "Couleur" or "Monochrome" from [PRINTER] color; OK writes color 0 for "Monochrome", else 1.
class PrintConfigDialog : public zel::ui::Dialog {
public:
    PrintConfigDialog(QWidget* owner, std::string configPath);

protected:
    void OnInit() override;
    void OnCommand(int id, zel::ui::Notify what) override;

private:
    std::string m_config;
};

// The dialog modal over owner; whether to print.
bool ShowPrintAllDialog(QWidget* owner, const std::string& configPath);
void ShowPrintConfigDialog(QWidget* owner, const std::string& configPath);

// Told once a print-all job ended: a message box over owner, on the GUI thread, naming each
// examination that could not be printed; nothing when every one printed.
std::function<void(const PatientFileResult&)> PrintAllFailureBox(QWidget* owner);
// The text of that box; empty when nothing failed.
std::string PrintAllFailureText(const PatientFileResult& result);

}  // namespace zel::printing::ui
