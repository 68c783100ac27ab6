#pragma once
// The comment file U + ".cmt" of a patient, edited in the platform's text editor.

#include "patients/database.h"

#include <ctime>
#include <functional>
#include <string>

namespace zel::patients {

inline constexpr const char* kCommentHeader = "Zelmora - Fichier de Commentaires";
inline constexpr const char* kGeneralComment = "#Commentaire général";

// Empty for a record whose unique name is not valid; every operation below then does nothing
// and says InvalidName.
std::string CommentPath(const DatabaseLocation& db, const PatientRecord& patient);

// Writes the five header lines when the file is new (or empty); leaves any content alone.
FileStatus EnsureCommentFile(const std::string& path, const PatientRecord& patient);
// EnsureCommentFile, then an empty line and the date line.
FileStatus AppendCommentStamp(const std::string& path, const PatientRecord& patient,
                              std::time_t now = std::time(nullptr));

// The whole comment file as an editor shows it (UTF-8, line feeds), and written back whole
// (code page 1252, carriage return and line feed), each under the file's lock.
FileStatus ReadCommentText(const std::string& path, std::string& utf8);
FileStatus WriteCommentText(const std::string& path, const std::string& utf8);

// Starts the editor on a file without waiting; false when it could not be started.
using EditorStarter = std::function<bool(const std::string& path)>;

// Prepares the comment file (header; with stamp, the stamp and firstLine) and starts the
// editor on it, also when the file could not be written (not for an invalid unique name). The
// lock is released before the editor starts.
FileStatus OpenCommentEditor(const DatabaseLocation& db, const PatientRecord& patient,
                             const std::string& firstLine, bool stamp,
                             const EditorStarter& startEditor,
                             std::time_t now = std::time(nullptr));

}  // namespace zel::patients
