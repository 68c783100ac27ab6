#include "patients/ui/patientmanagement.h"

#include "core/appstate.h"
#include "core/commandids.h"
#include "core/config.h"
#include "core/errors.h"
#include "patients/comments.h"
#include "patients/compaction.h"
#include "patients/export.h"
#include "patients/tags.h"
#include "patients/ui/commenteditor.h"
#include "patients/ui/datacompdialog.h"
#include "patients/ui/dialogs_rc.h"
#include "patients/ui/filedialog.h"
#include "patients/ui/patientdialogs.h"
#include "platform/files.h"
#include "platform/process.h"
#include "ui/msgbox.h"

#include <QApplication>
#include <QLineEdit>

#include <cstdio>
#include <ctime>

namespace zel::patients::ui {

using zel::ui::IdOk;

namespace {

// The default directories name Windows drives; here the nearest equivalents.
std::string ExistingDirectoryOr(const std::string& dir, const std::string& fallback) {
    if (!dir.empty() && platform::IsDirectory(dir)) return dir;
    if (!fallback.empty() && platform::IsDirectory(fallback)) return fallback;
    const char* home = std::getenv("HOME");
    return home ? home : "/";
}

class CompactionStatus : public CompactionObserver {
public:
    explicit CompactionStatus(QWidget* main) : m_edit(new QLineEdit(main)) {
        m_edit->setWindowFlags(Qt::Window);
        m_edit->setWindowTitle("Effacement ...");
        m_edit->setReadOnly(true);
        m_edit->setAttribute(Qt::WA_DeleteOnClose, false);
        if (main) m_edit->move(main->mapToGlobal(QPoint(100, 100)));
        m_edit->resize(450, 60);
        m_edit->show();
        m_edit->activateWindow();
    }
    ~CompactionStatus() override { delete m_edit; }
    void Deleting(const std::string& path) override {
        m_edit->setText(QString::fromStdString(path));
        m_edit->repaint();
    }
    void DeleteFailed(const std::string&, bool first) override {
        if (first)
            core::ReportError(core::kError, 71, "PAT.COM.DEL.000");
        else
            core::ReportError(core::kCritical, 71, "PAT.COM.DEL.001");
    }

private:
    QLineEdit* m_edit;
};

class ExportStatus : public ExportObserver {
public:
    explicit ExportStatus(zel::ui::Dialog& d) : m_d(d) {}
    void PatientExported(const std::string& line) override { m_d.SetItemText(IdStatus1, line); }
    void FileCopied(const std::string& from, const std::string& to, int index) override {
        if (index == 0) return;
        m_d.SetItemText(IdStatus2, from);
        m_d.SetItemText(IdStatus3, to);
    }
    void CopyFailed(const std::string&, const std::string&, bool first) override {
        core::ReportError(core::kError, 70, first ? "PAT.EXP.CPY.000" : "PAT.EXP.CPY.001");
    }

private:
    zel::ui::Dialog& m_d;
};

}  // namespace

PatientManagement::PatientManagement(PatientUiHost host) : m_host(std::move(host)) {}

QWidget* PatientManagement::Main() const {
    return m_host.mainWindow ? m_host.mainWindow() : nullptr;
}

std::string PatientManagement::ConfigFile() const {
    return m_host.configPath.empty() ? core::ConfigPath(core::kMainConfigFile) : m_host.configPath;
}

bool PatientManagement::Check(FileStatus status, const std::string& path) {
    // A file that merely cannot be opened stays silent, as it always has.
    if (status != FileStatus::Ok && status != FileStatus::Failed)
        zel::ui::MessageBox(Main(), StatusMessage(status, path), "Zelmora",
                            zel::ui::MbOk | zel::ui::MbIconExclamation);
    return status == FileStatus::Ok;
}

std::string PatientManagement::UniqueAt(const std::vector<ListEntry>& list,
                                        RecordPosition position) {
    for (const ListEntry& e : list)
        if (e.position == position) return e.unique;
    return {};
}

bool PatientManagement::ReadList(std::vector<ListEntry>& list) {
    const std::string& path = CurrentDatabase().path;
    if (path.empty()) {
        list.clear();
        return true;
    }
    // A missing or unreadable file lists nothing; a busy one, or one that is not a database,
    // is said so.
    FileStatus st = ListPatients(path, list);
    if (st != FileStatus::Ok && st != FileStatus::Failed) {
        Check(st, path);
        return false;
    }
    SortList(list);
    return true;
}

void PatientManagement::PatientCommand(std::uint32_t word) {
    switch (word & 0xFFFFu) {
        case core::kCmdCreatePatient:
            CreatePatient();
            break;
        case core::kCmdOpenPatient:
            LoadPatient();
            break;
        case core::kCmdClosePatient:
            ClosePatient();
            break;
        case core::kCmdModifyPatient:
            ModifyPatient();
            break;
        case core::kCmdDeletePatient:
            DeletePatients();
            break;
        case core::kCmdExport:
            ExportPatients();
            break;
        case core::kCmdSelectDatabase:
            SelectDatabase();
            break;
        case core::kCmdCompactDatabase:
            CompactDatabase();
            break;
        case core::kCmdComment:
            CommentPatient();
            break;
        case core::kCmdMoreInfo:
            EditAdditionalInformation();
            break;
        case core::kCmdPrintFile:
            if (m_host.printAll) m_host.printAll();
            break;
        case core::kCmdPrintSetup:
            if (m_host.printConfig) m_host.printConfig();
            break;
        default:
            break;
    }
}

void PatientManagement::Refresh() {
    const Patient& p = CurrentPatient();
    if (m_host.showPatient) m_host.showPatient(p);
    const std::string title = PatientTitle(p.record);
    if (m_host.setTitle)
        m_host.setTitle(title);
    else if (QWidget* w = Main())
        w->setWindowTitle(QString::fromStdString(title));
    core::SetMenuFlags(core::PatientOpen);
    if (m_host.applyPatientMenuState) m_host.applyPatientMenuState();
}

void PatientManagement::OpenPatient(RecordPosition position) {
    Patient p;
    p.position = position;
    if (!Check(ReadRecord(CurrentDatabase().path, p), CurrentDatabase().path)) return;
    CurrentPatient() = p;
    Refresh();
}

void PatientManagement::OpenPatientNamed(const std::string& unique) {
    // Found again by name: another workstation may have compacted the file since it was listed.
    Patient p;
    if (!Check(FindPatient(CurrentDatabase().path, unique, p), CurrentDatabase().path)) return;
    CurrentPatient() = p;
    Refresh();
}

void PatientManagement::ClosePatient() {
    if (m_host.closeResults) m_host.closeResults();
    if (m_host.resetPatient) m_host.resetPatient();
    if (m_host.setTitle)
        m_host.setTitle(kNoPatientTitle);
    else if (QWidget* w = Main())
        w->setWindowTitle(kNoPatientTitle);
    core::ClearMenuFlags(core::PatientOpen);
    if (m_host.applyPatientMenuState) m_host.applyPatientMenuState();
    if (QWidget* w = Main()) w->update();
}

void PatientManagement::CreatePatient() {
    NewPatientDialog dlg(Main());
    if (dlg.Exec() != IdOk) return;
    const PatientTexts& t = dlg.Texts();
    Patient p;
    p.record.SetName(t.name);
    p.record.SetFirstName(t.firstName);
    p.record.SetBirth(t.birth);
    p.record.SetSex(t.sex);
    const DatabaseLocation& db = CurrentDatabase();
    if (db.path.empty() || !Check(AppendNewRecord(db, p), db.path)) return;
    OpenPatientNamed(p.record.Unique());
}

void PatientManagement::LoadPatient() {
    std::vector<ListEntry> list;
    if (!ReadList(list)) return;
    if (list.empty()) {
        ShowEmptyDatabaseBox(Main());
        return;
    }
    LoadPatientDialog dlg(Main(), CurrentDatabase().name, list);
    if (dlg.Exec() != IdOk) return;
    OpenPatientNamed(UniqueAt(list, dlg.ChosenPosition()));
}

void PatientManagement::ModifyPatient() {
    if (!core::TestFlag(core::PatientOpen)) return;
    ModifyPatientDialog dlg(Main(), CurrentPatient().record);
    if (dlg.Exec() != IdOk) return;
    const PatientTexts t = dlg.Texts();
    // Only the four texts change: what another workstation wrote meanwhile (an export mark)
    // stays.
    Patient written;
    FileStatus st = UpdatePatient(
        CurrentDatabase().path, CurrentPatient().record.Unique(),
        [&t](PatientRecord& r) {
            r.SetName(t.name);
            r.SetFirstName(t.firstName);
            r.SetBirth(t.birth);
            r.SetSex(t.sex);
        },
        std::time(nullptr), &written);
    if (!Check(st, CurrentDatabase().path)) return;
    CurrentPatient() = written;
    Refresh();
}

void PatientManagement::DeletePatients() {
    std::vector<ListEntry> list;
    if (!ReadList(list)) return;
    if (list.empty()) {
        ShowEmptyDatabaseBox(Main());
        return;
    }
    DeletePatientsDialog dlg(Main(), CurrentDatabase().path, list);
    if (dlg.Exec() != IdOk) return;
    for (RecordPosition pos : dlg.Chosen())
        if (!Check(MarkDeleted(CurrentDatabase().path, UniqueAt(list, pos)),
                   CurrentDatabase().path))
            break;
}

void PatientManagement::SelectDatabase() {
    const std::string cfg = ConfigFile();
    FileRequest req;
    req.title = "Selection classeur";
    req.filterName = "Base de données Zelmora";
    req.pattern = "*.bdm";
    req.initialName = "default";
    req.initialDirectory = ExistingDirectoryOr(
        core::ReadStringKey("DATABASE", "defaultdir", "", 99, cfg), CurrentDatabase().directory);
    req.defaultExtension = "bdm";
    std::optional<std::string> path = RunFileDialog(Main(), req);
    if (!path) return;
    if (path->size() > 99) {
        // [DATABASE] current keeps 99 characters: a longer path would be cut at the next start.
        zel::ui::MessageBox(Main(), *path + "\nLe chemin du classeur dépasse 99 caractères.",
                            "Selection classeur", zel::ui::MbOk | zel::ui::MbIconExclamation);
        return;
    }
    SetCurrentDatabase(*path);
    if (m_host.databaseSelected) m_host.databaseSelected(*path);
}

void PatientManagement::CompactDatabase() {
    const DatabaseLocation db = CurrentDatabase();
    CompactDialog dlg(Main(), db.path);
    if (dlg.Exec() != IdOk) return;
    CompactionResult r;
    {
        CompactionStatus status(Main());
        r = patients::CompactDatabase(db, status);
    }
    if (!Check(r.status, db.path)) return;
    char text[64];
    std::snprintf(text, sizeof text, "Nombre de patients effacés : %d", r.removed);
    zel::ui::MessageBox(Main(), text, "Informations", zel::ui::MbOk | zel::ui::MbIconInformation);
}

void PatientManagement::ExportPatients() {
    std::vector<ListEntry> list;
    if (!ReadList(list)) return;
    if (core::TestFlag(core::PatientOpen)) {
        const std::string current = CurrentPatient().record.Unique();
        std::erase_if(list, [&current](const ListEntry& e) { return e.unique == current; });
    }
    if (list.empty()) {
        core::ReportError(core::kWarning, 69, "PAT.EXP.EMT.000");
        return;
    }
    const std::string cfg = ConfigFile();
    const DatabaseLocation db = CurrentDatabase();
    ExportDialog dlg(
        Main(), db.path, list,
        ExistingDirectoryOr(core::ReadStringKey("DIRECTORY", "export", "", 79, cfg), ""),
        [this, db, &list](ExportDialog& d, RecordPosition position, const std::string& target) {
            ExportStatus status(d);
            FileStatus st = ExportPatient(db, UniqueAt(list, position), target, status);
            Check(st, st == FileStatus::Busy || st == FileStatus::NotDatabase ||
                              st == FileStatus::NotRegular
                          ? db.path + " / " + target
                          : db.path);
        });
    dlg.Exec();
}

void PatientManagement::CommentPatient() {
    if (!core::TestFlag(core::PatientOpen)) return;
    // Never silence: without an editor of the desktop's or the user's, our own window.
    auto start = [this](const std::string& path) {
        if (m_host.startEditor ? m_host.startEditor(path) : platform::StartTextEditor(path, ""))
            return true;
        OpenOwnCommentEditor(Main(), path);
        return true;
    };
    const DatabaseLocation& db = CurrentDatabase();
    const PatientRecord& rec = CurrentPatient().record;
    FileStatus st = OpenCommentEditor(db, rec, kGeneralComment, true, start);
    Check(st, CommentPath(db, rec));
}

void PatientManagement::EditAdditionalInformation() {
    if (!core::TestFlag(core::PatientOpen)) return;
    const std::string cfg = ConfigFile();
    std::vector<TagField> fields = ListTagFields(cfg);
    if (fields.empty()) {
        core::ReportError(core::kWarning, 68, "PAT.SEC.TAG.000");
        return;
    }
    std::vector<TagEntry> entries = MakeTagEntries(cfg, fields.size());
    const std::string path = TagPath(CurrentDatabase(), CurrentPatient().record);
    if (path.empty()) {
        Check(FileStatus::InvalidName, CurrentDatabase().path);
        return;
    }
    bool told = false;
    for (TagEntry& e : entries) {
        FileStatus st = LoadTag(path, e);
        if (st == FileStatus::Busy && !told) told = !Check(st, path);
    }
    DataCompDialog dlg(Main(), std::move(fields), std::move(entries));
    if (dlg.Exec() != IdOk) return;
    for (const TagEntry& e : dlg.Entries()) {
        FileStatus st = SaveTag(path, e);
        if (st == FileStatus::Busy) {
            Check(st, path);
            break;
        }
    }
}

}  // namespace zel::patients::ui
