#include "patients/lockedfile.h"

#include "platform/files.h"

#include <cerrno>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zel::patients {

std::atomic<int>& LockWaitMs() {
    static std::atomic<int> wait{kDefaultLockWaitMs};
    return wait;
}

std::string BusyMessage(const std::string& path) {
    return "Le fichier " + path +
           " est utilisé par un autre poste de travail.\nRéessayez dans un instant.";
}

std::string StatusMessage(FileStatus status, const std::string& path) {
    switch (status) {
        case FileStatus::Ok:
            return {};
        case FileStatus::Busy:
            return BusyMessage(path);
        case FileStatus::Failed:
            return "Le fichier " + path + " ne peut pas être lu ou écrit.";
        case FileStatus::NotRegular:
            return path + " n'est pas un fichier ordinaire.";
        case FileStatus::NotDatabase:
            return "Le fichier " + path +
                   " n'est pas un classeur de patients.\nIl n'a pas été modifié.";
        case FileStatus::TooLarge:
            return "Le classeur " + path + " est plein : il ne peut plus recevoir de patient.";
        case FileStatus::NotFound:
            return "Le patient n'est plus dans le classeur " + path + ".";
        case FileStatus::InvalidName:
            return "Le nom unique du patient n'est pas valide : aucun de ses fichiers n'est "
                   "touché.";
        case FileStatus::SameFile:
            return "Le classeur d'export est le classeur utilisé " + path + ".";
    }
    return {};
}

FileStatus LockedFile::Open(const std::string& path, unsigned flags) {
    Close();
    int mode = flags & kReadOnly ? O_RDONLY : O_RDWR;
    if (flags & kCreate) mode |= O_CREAT;
    if (flags & kNoFollow) mode |= O_NOFOLLOW;
    // The umask or the directory's default ACL decides: a database shared by a group stays
    // writable by every clinician of the group.
    platform::FileResult why;
    int fd = platform::OpenRegularFile(path, mode, why, 0666);
    if (fd < 0)
        return why == platform::FileResult::NotRegular ? FileStatus::NotRegular
                                                       : FileStatus::Failed;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(LockWaitMs().load());
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            m_fd = fd;
            return FileStatus::Ok;
        }
        if (errno != EWOULDBLOCK && errno != EINTR) {
            ::close(fd);
            return FileStatus::Failed;
        }
        if (std::chrono::steady_clock::now() >= deadline) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ::close(fd);
    return FileStatus::Busy;
}

void LockedFile::Close() {
    if (m_fd >= 0) {
        ::flock(m_fd, LOCK_UN);
        ::close(m_fd);
        m_fd = -1;
    }
}

std::uint64_t LockedFile::Size() const {
    struct stat st {};
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0) return 0;
    return static_cast<std::uint64_t>(st.st_size);
}

bool LockedFile::ReadAt(void* data, std::size_t size, std::uint64_t offset) const {
    char* p = static_cast<char*>(data);
    std::size_t done = 0;
    while (done < size) {
        ssize_t n = ::pread(m_fd, p + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool LockedFile::WriteAt(const void* data, std::size_t size, std::uint64_t offset) {
    const char* p = static_cast<const char*>(data);
    std::size_t done = 0;
    while (done < size) {
        ssize_t n = ::pwrite(m_fd, p + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

std::optional<std::string> LockedFile::ReadAll() const {
    std::string data(Size(), '\0');
    if (!data.empty() && !ReadAt(data.data(), data.size(), 0)) return std::nullopt;
    return data;
}

bool LockedFile::Truncate(std::uint64_t size) {
    return ::ftruncate(m_fd, static_cast<off_t>(size)) == 0;
}

bool LockedFile::Sync() {
    return ::fdatasync(m_fd) == 0;
}

}  // namespace zel::patients
