#include "patients/ui/patientdialogs.h"

#include "patients/ui/dialogs_rc.h"
#include "patients/ui/filedialog.h"
#include "ui/msgbox.h"

#include <QComboBox>
#include <QEvent>
#include <QLineEdit>

namespace zel::patients::ui {

using zel::ui::IdCancel;
using zel::ui::IdOk;
using zel::ui::IdYes;
using zel::ui::Notify;

namespace {

void LimitEdit(zel::ui::Dialog& d, int id, int chars) {
    if (auto* e = d.ItemAs<QLineEdit>(id)) e->setMaxLength(chars);
    if (auto* c = d.ItemAs<QComboBox>(id); c && c->lineEdit()) c->lineEdit()->setMaxLength(chars);
}

// The edit shows capitals whatever is typed, the caret staying where it was.
void KeepCapitals(zel::ui::Dialog& d, int id) {
    auto* e = d.ItemAs<QLineEdit>(id);
    if (!e) return;
    const std::string text = e->text().toStdString();
    const std::string upper = ToCapitals(text);
    if (upper == text) return;
    const int caret = e->cursorPosition();
    e->setText(QString::fromStdString(upper));
    e->setCursorPosition(caret);
}

void FillList(zel::ui::Dialog& d, const std::vector<ListEntry>& list) {
    d.ResetList(IdPatientList);
    for (const ListEntry& e : list) d.AddListString(IdPatientList, e.line);
}

}  // namespace

void ShowEmptyDatabaseBox(QWidget* owner) {
    zel::ui::MessageBox(owner, kEmptyDatabaseText, "Error 000", zel::ui::MbOk);
}

PatientFormDialog::PatientFormDialog(const zel::ui::DialogTemplate& tmpl, QWidget* owner,
                                     std::optional<PatientTexts> stored)
    : Dialog(tmpl, owner), m_texts(stored.value_or(PatientTexts{})), m_fromRecord(stored) {}

void PatientFormDialog::OnInit() {
    LimitEdit(*this, IdName, static_cast<int>(kNameMax));
    LimitEdit(*this, IdFirstName, static_cast<int>(kFirstNameMax));
    LimitEdit(*this, IdSex, static_cast<int>(kSexMax));
    LimitEdit(*this, IdBirth, static_cast<int>(kBirthMax));
    for (const char* s : {"-", "Féminin", "Masculin"}) AddListString(IdSex, s);
    SetListSelection(IdSex, 0);
    SetItemText(IdName, m_texts.name);
    SetItemText(IdFirstName, m_texts.firstName);
    // A record's text stays as stored, an empty one too: OK must not turn it into "-".
    if (m_fromRecord) SetItemText(IdSex, m_texts.sex);
    SetItemText(IdBirth, m_texts.birth);
    FocusItem(IdName);
}

void PatientFormDialog::OnCommand(int id, Notify what) {
    if (id == IdName && what == Notify::Changed) {
        KeepCapitals(*this, IdName);
        return;
    }
    if (id == IdOk && what == Notify::Clicked) {
        // A pasted line break or tab never reaches the record.
        m_texts = {RemoveControlCharacters(ToCapitals(ItemText(IdName))),
                   RemoveControlCharacters(ItemText(IdFirstName)),
                   RemoveControlCharacters(ItemText(IdSex)),
                   RemoveControlCharacters(ItemText(IdBirth))};
        EndDialog(IdOk);
        return;
    }
    Dialog::OnCommand(id, what);
}

NewPatientDialog::NewPatientDialog(QWidget* owner)
    : PatientFormDialog(kDlgNewPat, owner, std::nullopt) {}

ModifyPatientDialog::ModifyPatientDialog(QWidget* owner, const PatientRecord& r)
    : PatientFormDialog(kDlgModPat, owner,
                        PatientTexts{r.Name(), r.FirstName(), r.Sex(), r.Birth()}) {}

LoadPatientDialog::LoadPatientDialog(QWidget* owner, std::string databaseName,
                                     std::vector<ListEntry> sorted)
    : Dialog(kDlgLoadPat, owner),
      m_databaseName(std::move(databaseName)),
      m_list(std::move(sorted)) {}

void LoadPatientDialog::OnInit() {
    SetItemText(IdDatabase, ToCapitals(m_databaseName));
    FillList(*this, m_list);
    SetListSelection(IdPatientList, 0);
    if (QWidget* e = Item(IdSearchName)) e->installEventFilter(this);
}

void LoadPatientDialog::Search() {
    int i = FindPrefix(m_list, ItemText(IdSearchName));
    if (i >= 0) SetListSelection(IdPatientList, i);
}

bool LoadPatientDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Item(IdSearchName) && event->type() == QEvent::FocusOut) Search();
    return Dialog::eventFilter(watched, event);
}

void LoadPatientDialog::OnCommand(int id, Notify what) {
    if (id == IdSearchName && what == Notify::Changed) {
        KeepCapitals(*this, IdSearchName);
        Search();
        return;
    }
    if ((id == IdOk && what == Notify::Clicked) ||
        (id == IdPatientList && what == Notify::DoubleClick)) {
        int sel = ListSelection(IdPatientList);
        if (sel < 0 || sel >= static_cast<int>(m_list.size())) return;
        m_chosen = m_list[static_cast<std::size_t>(sel)].position;
        EndDialog(IdOk);
        return;
    }
    Dialog::OnCommand(id, what);
}

DeletePatientsDialog::DeletePatientsDialog(QWidget* owner, std::string databasePath,
                                           std::vector<ListEntry> sorted)
    : Dialog(kDlgDelPat, owner), m_path(std::move(databasePath)), m_list(std::move(sorted)) {}

void DeletePatientsDialog::OnInit() {
    SetItemText(IdDatabase, m_path);
    FillList(*this, m_list);
}

void DeletePatientsDialog::OnCommand(int id, Notify what) {
    if (id == IdDeleteButton && what == Notify::Clicked) {
        if (zel::ui::MessageBox(this, "\n Etes-vous sûr ? ", "Question",
                                zel::ui::MbYesNo | zel::ui::MbIconStop) != IdYes)
            return;
        m_chosen.clear();
        for (int i : ListSelections(IdPatientList))
            if (i >= 0 && i < static_cast<int>(m_list.size()))
                m_chosen.push_back(m_list[static_cast<std::size_t>(i)].position);
        EndDialog(IdOk);
        return;
    }
    Dialog::OnCommand(id, what);
}

CompactDialog::CompactDialog(QWidget* owner, std::string databasePath)
    : Dialog(kDlgDbCompact, owner), m_path(std::move(databasePath)) {}

void CompactDialog::OnInit() {
    SetItemText(IdDatabase, m_path);
}

ExportDialog::ExportDialog(QWidget* owner, std::string databasePath, std::vector<ListEntry> sorted,
                           std::string initialDirectory, ExportOne exportOne)
    : Dialog(kDlgExport, owner),
      m_path(std::move(databasePath)),
      m_list(std::move(sorted)),
      m_initialDirectory(std::move(initialDirectory)),
      m_exportOne(std::move(exportOne)) {}

void ExportDialog::OnInit() {
    SetItemText(IdDatabase, m_path);
    FillList(*this, m_list);
}

void ExportDialog::OnCommand(int id, Notify what) {
    if (id == IdExportButton && what == Notify::Clicked) {
        FileRequest req;
        req.save = true;
        req.title = "Export vers";
        req.filterName = "Base de données Zelmora";
        req.pattern = "*.bdm";
        req.initialName = "export";
        req.initialDirectory = m_initialDirectory;
        req.defaultExtension = "bdm";
        std::optional<std::string> target = RunFileDialog(this, req);
        if (!target) {
            EndDialog(IdCancel);
            return;
        }
        // In list order; each line is deselected once done.
        std::vector<int> chosen = ListSelections(IdPatientList);
        std::sort(chosen.begin(), chosen.end());
        for (int i : chosen) {
            if (i < 0 || i >= static_cast<int>(m_list.size())) continue;
            m_exportOne(*this, m_list[static_cast<std::size_t>(i)].position, *target);
            SetListItemSelected(IdPatientList, i, false);
        }
        EndDialog(IdOk);
        return;
    }
    Dialog::OnCommand(id, what);
}

}  // namespace zel::patients::ui
