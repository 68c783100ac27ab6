#include "patients/patientfiles.h"

#include "core/uniquename.h"
#include "patients/lockedfile.h"
#include "platform/files.h"

#include <algorithm>
#include <cerrno>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace zel::patients {

std::string DirectoryPrefix(const std::string& directory) {
    if (directory.empty() || directory.back() == '/') return directory;
    return directory + "/";
}

namespace {

// The database's own files, whatever its name: they are never a patient's.
bool IsDatabaseFile(const DatabaseLocation& db, const std::string& name) {
    return name == platform::FileNameOf(db.path) || name == db.name + ".bdt";
}

template <typename Fn>
void EachEntry(const DatabaseLocation& db, Fn fn) {
    DIR* dir = ::opendir(db.directory.empty() ? "." : db.directory.c_str());
    if (!dir) return;
    while (dirent* e = ::readdir(dir)) {
        std::string name = e->d_name;
        std::size_t dot = name.find('.');
        if (dot == std::string::npos || dot == 0 || IsDatabaseFile(db, name)) continue;
        if (!core::IsValidUniqueName(std::string_view(name).substr(0, dot))) continue;
        fn(name.substr(0, dot), name, e->d_type);
    }
    ::closedir(dir);
}

}  // namespace

std::map<std::string, std::vector<std::string>> FilesByPatient(const DatabaseLocation& db) {
    std::map<std::string, std::vector<std::string>> out;
    // Directories stay in: deleting one fails and is reported like any other file.
    EachEntry(db, [&](const std::string& unique, const std::string& name, unsigned char) {
        out[unique].push_back(name);
    });
    for (auto& [unique, names] : out) std::sort(names.begin(), names.end());
    return out;
}

std::vector<std::string> PatientFiles(const DatabaseLocation& db, std::string_view unique) {
    std::vector<std::string> out;
    if (!core::IsValidUniqueName(unique)) return out;
    EachEntry(db, [&](const std::string& u, const std::string& name, unsigned char type) {
        if (u == unique && type != DT_DIR) out.push_back(name);
    });
    std::sort(out.begin(), out.end());
    return out;
}

bool CopyFileExclusive(const std::string& from, const std::string& to) {
    // The patient's comment and tag files are used under their lock, like the record file.
    LockedFile src;
    if (src.Open(from, LockedFile::kReadOnly) != FileStatus::Ok) return false;
    int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (out < 0) return false;
    bool ok = true;
    char buf[65536];
    std::uint64_t offset = 0;
    const std::uint64_t size = src.Size();
    while (ok && offset < size) {
        std::size_t n =
            static_cast<std::size_t>(std::min<std::uint64_t>(sizeof buf, size - offset));
        ok = src.ReadAt(buf, n, offset);
        std::size_t done = 0;
        while (ok && done < n) {
            ssize_t w = ::write(out, buf + done, n - done);
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0)
                ok = false;
            else
                done += static_cast<std::size_t>(w);
        }
        offset += n;
    }
    ok = ::close(out) == 0 && ok;
    if (!ok) ::unlink(to.c_str());
    return ok;
}

}  // namespace zel::patients
