#include "patients/patientfiles.h"

#include "patients/lockedfile.h"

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

std::map<std::string, std::vector<std::string>> FilesByPatient(const std::string& directory) {
    std::map<std::string, std::vector<std::string>> out;
    DIR* dir = ::opendir(directory.empty() ? "." : directory.c_str());
    if (!dir) return out;
    while (dirent* e = ::readdir(dir)) {
        std::string name = e->d_name;
        std::size_t dot = name.find('.');
        // Directories stay in: deleting one fails and is reported like any other file.
        if (dot == std::string::npos || dot == 0) continue;
        out[name.substr(0, dot)].push_back(name);
    }
    ::closedir(dir);
    for (auto& [unique, names] : out) std::sort(names.begin(), names.end());
    return out;
}

std::vector<std::string> PatientFiles(const std::string& directory, const std::string& unique) {
    std::vector<std::string> out;
    if (unique.empty()) return out;
    DIR* dir = ::opendir(directory.empty() ? "." : directory.c_str());
    if (!dir) return out;
    const std::string prefix = unique + ".";
    while (dirent* e = ::readdir(dir)) {
        std::string name = e->d_name;
        if (e->d_type != DT_DIR && name.compare(0, prefix.size(), prefix) == 0) out.push_back(name);
    }
    ::closedir(dir);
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
