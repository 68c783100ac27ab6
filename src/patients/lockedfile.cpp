#include "patients/lockedfile.h"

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

FileStatus LockedFile::Open(const std::string& path, unsigned flags) {
    Close();
    int mode = (flags & kReadOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC;
    if (flags & kCreate) mode |= O_CREAT;
    if (flags & kNoFollow) mode |= O_NOFOLLOW;
    // The umask or the directory's default ACL decides: a database shared by a group stays
    // writable by every clinician of the group.
    int fd = ::open(path.c_str(), mode, 0666);
    if (fd < 0) return FileStatus::Failed;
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
