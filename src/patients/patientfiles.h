#pragma once
// The files of patient U are the files of the database directory named U + ".*". Only a valid
// unique name (15 capitals) names files, and never the database's own two files.

#include "patients/database.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace zel::patients {

// Directory prefix as file names are built: "" stays "" (current directory), else ends in "/".
std::string DirectoryPrefix(const std::string& directory);

// Sorted names (not paths) of the files named unique + ".*" in the database's directory, the
// database's .bdm and .bdt excluded; none for a name that is not a unique name.
std::vector<std::string> PatientFiles(const DatabaseLocation& db, std::string_view unique);

// Every such entry of the directory at once (directories included), by the valid unique name
// before the first ".".
std::map<std::string, std::vector<std::string>> FilesByPatient(const DatabaseLocation& db);

// Copies a file to a new one: never replaces an existing file and never writes through a
// symbolic link at the destination; only a regular file is copied. A copy that fails half-way
// leaves no destination file.
bool CopyFileExclusive(const std::string& from, const std::string& to);

}  // namespace zel::patients
