#pragma once
// The "Patient" menu: PatientCommand and the operations behind its items.

#include "patients/database.h"

#include <cstdint>
#include <functional>
#include <string>

class QWidget;

namespace zel::patients::ui {

// What the patient commands need of the rest of the workstation; any of them may be empty.
struct PatientUiHost {
    std::function<QWidget*()> mainWindow;
    std::function<void(const std::string&)> setTitle;  // empty: the main window's title
    std::function<void(const Patient&)> showPatient;   // information window
    std::function<void()> resetPatient;                // information window
    std::function<void()> applyPatientMenuState;
    std::function<void()> closeResults;  // close the open results of every examination
    // A database chosen by "S&electionner Classeur...", already the current one: the
    // workstation shows its start-up dialog with the new name and directory.
    std::function<void(const std::string&)> databaseSelected;
    std::function<void()> printAll;     // DLGPRINTALL and the print-all job
    std::function<void()> printConfig;  // DLGPRINTCONFIG
    // Starts the text editor on a file without waiting; empty: the platform's editor.
    std::function<bool(const std::string&)> startEditor;
    std::string configPath;  // the main configuration file; empty: the instance's
};

class PatientManagement {
public:
    explicit PatientManagement(PatientUiHost host);

    // Dispatches the command word (identifier in its low 16 bits); others are ignored.
    void PatientCommand(std::uint32_t word);
    // "Imprimer Dossier..." and "Configurer l'impression...", given once the printing exists.
    void SetPrintCommands(std::function<void()> printAll, std::function<void()> printConfig) {
        m_host.printAll = std::move(printAll);
        m_host.printConfig = std::move(printConfig);
    }

    // The common end of creating, opening and modifying: the record at a position, or the one
    // of a unique name.
    void OpenPatient(RecordPosition position);
    void OpenPatientNamed(const std::string& unique);
    void ClosePatient();

    void CreatePatient();
    void LoadPatient();
    void ModifyPatient();
    void DeletePatients();
    void SelectDatabase();
    void CompactDatabase();
    void ExportPatients();
    void CommentPatient();
    void EditAdditionalInformation();

private:
    QWidget* Main() const;
    std::string ConfigFile() const;
    void Refresh();  // title, information window, flags and menus of an open patient
    bool Check(FileStatus status, const std::string& path);  // tells the user when busy
    bool ReadList(std::vector<ListEntry>& list);
    // The unique name of the listed record at position: what the commands act on.
    static std::string UniqueAt(const std::vector<ListEntry>& list, RecordPosition position);

    PatientUiHost m_host;
};

}  // namespace zel::patients::ui
