#pragma once
// The files of patient U are the files of the database directory named U + ".*".

#include <map>
#include <string>
#include <vector>

namespace zel::patients {

// Directory prefix as file names are built: "" stays "" (current directory), else ends in "/".
std::string DirectoryPrefix(const std::string& directory);

// Sorted names (not paths) of the files named unique + ".*" in directory.
std::vector<std::string> PatientFiles(const std::string& directory, const std::string& unique);

// Every such entry of directory at once (directories included), by the part of its name before
// the first ".".
std::map<std::string, std::vector<std::string>> FilesByPatient(const std::string& directory);

// Copies a file to a new one: never replaces an existing file and never writes through a
// symbolic link at the destination. A copy that fails half-way leaves no destination file.
bool CopyFileExclusive(const std::string& from, const std::string& to);

}  // namespace zel::patients
