#include "patients/comments.h"

#include "core/uniquename.h"
#include "platform/cp1252.h"

#include <cstring>
#include <optional>

namespace zel::patients {
namespace {

std::string Header(const PatientRecord& p) {
    return std::string(kCommentHeader) + "\r\n" + FieldText(p.name, sizeof p.name) + "\r\n" +
           FieldText(p.firstName, sizeof p.firstName) + "\r\n" + std::string(50, '-') + "\r\n\r\n";
}

std::string Stamp(std::time_t now) {
    std::string t = TimeText(now);
    t.pop_back();  // without its line feed
    return "\r\n" + t + "\r\n";
}

// The header goes in under the same lock that sees the file empty, so a second workstation
// can never put its stamp before it.
bool EnsureHeader(LockedFile& file, const PatientRecord& p) {
    if (file.Size() != 0) return true;
    const std::string h = Header(p);
    return file.WriteAt(h.data(), h.size(), 0);
}

bool AppendText(LockedFile& file, const std::string& text) {
    return file.WriteAt(text.data(), text.size(), file.Size());
}

}  // namespace

std::string CommentPath(const DatabaseLocation& db, const PatientRecord& patient) {
    return core::PatientFilePath(db.directory, patient.Unique(), ".cmt");
}

FileStatus EnsureCommentFile(const std::string& path, const PatientRecord& patient) {
    if (path.empty()) return FileStatus::InvalidName;
    LockedFile file;
    FileStatus st = file.Open(path);
    if (st != FileStatus::Ok) return st;
    return EnsureHeader(file, patient) ? FileStatus::Ok : FileStatus::Failed;
}

FileStatus AppendCommentStamp(const std::string& path, const PatientRecord& patient,
                              std::time_t now) {
    if (path.empty()) return FileStatus::InvalidName;
    LockedFile file;
    FileStatus st = file.Open(path);
    if (st != FileStatus::Ok) return st;
    return EnsureHeader(file, patient) && AppendText(file, Stamp(now)) ? FileStatus::Ok
                                                                       : FileStatus::Failed;
}

FileStatus ReadCommentText(const std::string& path, std::string& utf8) {
    LockedFile file;
    FileStatus st = file.Open(path, LockedFile::kReadOnly);
    if (st != FileStatus::Ok) return st;
    std::optional<std::string> bytes = file.ReadAll();
    if (!bytes) return FileStatus::Failed;
    std::string text = platform::Cp1252ToUtf8(*bytes);
    utf8.clear();
    for (std::size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
            utf8.push_back(text[i]);
    return FileStatus::Ok;
}

FileStatus WriteCommentText(const std::string& path, const std::string& utf8) {
    std::string text;
    for (char c : utf8) {
        if (c == '\n') text.push_back('\r');
        text.push_back(c);
    }
    const std::string bytes = platform::Utf8ToCp1252(text);
    LockedFile file;
    FileStatus st = file.Open(path);
    if (st != FileStatus::Ok) return st;
    return file.Truncate(0) && file.WriteAt(bytes.data(), bytes.size(), 0) ? FileStatus::Ok
                                                                           : FileStatus::Failed;
}

FileStatus OpenCommentEditor(const DatabaseLocation& db, const PatientRecord& patient,
                             const std::string& firstLine, bool stamp,
                             const EditorStarter& startEditor, std::time_t now) {
    const std::string path = CommentPath(db, patient);
    if (path.empty()) return FileStatus::InvalidName;
    FileStatus st;
    {
        LockedFile file;
        st = file.Open(path);
        if (st == FileStatus::Ok) {
            bool ok = EnsureHeader(file, patient);
            if (ok && stamp)
                ok = AppendText(file, Stamp(now) + platform::Utf8ToCp1252(firstLine) + "\r\n");
            if (!ok) st = FileStatus::Failed;
        }
    }
    if (startEditor) startEditor(path);
    return st;
}

}  // namespace zel::patients
