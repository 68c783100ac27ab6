#pragma once
// The dialogs of the patient commands: create, modify, open, delete, compact, export.

#include "patients/database.h"
#include "ui/dialog.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zel::patients::ui {

struct PatientTexts {
    std::string name, firstName, sex, birth;
};

// The fields shared by DLGNEWPAT and DLGMODPAT.
class PatientFormDialog : public zel::ui::Dialog {
public:
    const PatientTexts& Texts() const { return m_texts; }

protected:
    // stored: the record's texts, shown as they are; none: empty fields with "-" chosen.
    PatientFormDialog(const zel::ui::DialogTemplate& tmpl, QWidget* owner,
                      std::optional<PatientTexts> stored);
    void OnInit() override;
    void OnCommand(int id, zel::ui::Notify what) override;

private:
    PatientTexts m_texts;
    bool m_fromRecord;
};

// "Nouveau Patient": empty fields, "-" chosen.
class NewPatientDialog : public PatientFormDialog {
public:
    explicit NewPatientDialog(QWidget* owner);
};

// "Modifier Patient": the fields of the current patient.
class ModifyPatientDialog : public PatientFormDialog {
public:
    ModifyPatientDialog(QWidget* owner, const PatientRecord& current);
};

// "Ouvrir Patient": every record, sorted, with the prefix search of "Nom".
class LoadPatientDialog : public zel::ui::Dialog {
public:
    LoadPatientDialog(QWidget* owner, std::string databaseName, std::vector<ListEntry> sorted);
    RecordPosition ChosenPosition() const { return m_chosen; }

protected:
    void OnInit() override;
    void OnCommand(int id, zel::ui::Notify what) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Search();
    std::string m_databaseName;
    std::vector<ListEntry> m_list;
    RecordPosition m_chosen = 0;
};

// "Suppression de patients": several records chosen, confirmed by "Etes-vous sûr ?".
class DeletePatientsDialog : public zel::ui::Dialog {
public:
    DeletePatientsDialog(QWidget* owner, std::string databasePath, std::vector<ListEntry> sorted);
    const std::vector<RecordPosition>& Chosen() const { return m_chosen; }

protected:
    void OnInit() override;
    void OnCommand(int id, zel::ui::Notify what) override;

private:
    std::string m_path;
    std::vector<ListEntry> m_list;
    std::vector<RecordPosition> m_chosen;
};

// "Choix du Classeur" before compaction.
class CompactDialog : public zel::ui::Dialog {
public:
    CompactDialog(QWidget* owner, std::string databasePath);

protected:
    void OnInit() override;

private:
    std::string m_path;
};

// "Export de dossier patients": the chosen records exported one after the other.
class ExportDialog : public zel::ui::Dialog {
public:
    // exportOne runs one export; it receives the record's position and the target path, and
    // writes its status lines through the dialog.
    using ExportOne =
        std::function<void(ExportDialog&, RecordPosition position, const std::string& target)>;
    ExportDialog(QWidget* owner, std::string databasePath, std::vector<ListEntry> sorted,
                 std::string initialDirectory, ExportOne exportOne);

protected:
    void OnInit() override;
    void OnCommand(int id, zel::ui::Notify what) override;

private:
    std::string m_path;
    std::vector<ListEntry> m_list;
    std::string m_initialDirectory;
    ExportOne m_exportOne;
};

// The box both the open and the delete dialogs show for an empty database.
void ShowEmptyDatabaseBox(QWidget* owner);
inline constexpr const char* kEmptyDatabaseText =
    "Fichier vide ! Le système ne connaît aucun patient !";

}  // namespace zel::patients::ui
