#include "platform/files.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zel::platform {

const char* DescribeFileResult(FileResult result) {
    switch (result) {
        case FileResult::Ok:
            return "done";
        case FileResult::Missing:
            return "does not exist";
        case FileResult::NotRegular:
            return "is not a regular file";
        case FileResult::Unreadable:
            return "cannot be read";
        case FileResult::Busy:
            return "is locked by another process";
        case FileResult::WriteFailed:
            return "cannot be written";
        case FileResult::BrokenLink:
            return "is a symbolic link to a missing file";
        case FileResult::Refused:
            return "cannot hold that name or value";
    }
    return "failed";
}

std::string DirectoryOf(const std::string& path) {
    std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string FileNameOf(const std::string& path) {
    std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool FileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

bool IsDirectory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::optional<std::string> ResolvedPath(const std::string& path) {
    char buf[PATH_MAX];
    if (!::realpath(path.c_str(), buf)) return std::nullopt;
    return std::string(buf);
}

bool IsRegularFileInside(const std::string& path, const std::string& directory) {
    std::optional<std::string> file = ResolvedPath(path);
    std::optional<std::string> dir = ResolvedPath(directory);
    if (!file || !dir) return false;
    std::string prefix = *dir;
    if (prefix.back() != '/') prefix += '/';
    if (file->compare(0, prefix.size(), prefix) != 0) return false;
    struct stat st {};
    return ::stat(file->c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

int OpenRegularFile(const std::string& path, int flags, FileResult& result, unsigned mode) {
    // A FIFO or a device is refused before it is opened (opening one may block or act), and
    // again on the open descriptor, in case the name changed in between.
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) {
            result = FileResult::NotRegular;
            return -1;
        }
    } else if (errno == ENOENT && !(flags & O_CREAT)) {
        struct stat lst {};
        result = ::lstat(path.c_str(), &lst) == 0 ? FileResult::BrokenLink : FileResult::Missing;
        return -1;
    }
    int fd =
        ::open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, static_cast<mode_t>(mode));
    if (fd < 0) {
        if (errno == ENOENT) {
            struct stat lst {};
            result =
                ::lstat(path.c_str(), &lst) == 0 ? FileResult::BrokenLink : FileResult::Missing;
        } else if (errno == ENXIO || errno == EISDIR || errno == ENODEV) {
            result = FileResult::NotRegular;
        } else {
            result = FileResult::Unreadable;
        }
        return -1;
    }
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        result = FileResult::NotRegular;
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    result = FileResult::Ok;
    return fd;
}

FileContents ReadRegularFile(const std::string& path) {
    FileContents out;
    int fd = OpenRegularFile(path, O_RDONLY, out.result);
    if (fd < 0) return out;
    char buf[16384];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            out.data.clear();
            out.result = FileResult::Unreadable;
            return out;
        }
        if (n == 0) break;
        out.data.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    out.result = FileResult::Ok;
    return out;
}

std::optional<std::string> ReadWholeFile(const std::string& path) {
    FileContents c = ReadRegularFile(path);
    if (c.result != FileResult::Ok) return std::nullopt;
    return std::move(c.data);
}

std::optional<std::string> ReadFileRange(const std::string& path, std::uint64_t offset,
                                         std::size_t size) {
    FileResult result = FileResult::Ok;
    int fd = OpenRegularFile(path, O_RDONLY, result);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    std::string data;
    if (::fstat(fd, &st) == 0 && static_cast<std::uint64_t>(st.st_size) > offset)
        data.resize(static_cast<std::size_t>(
            std::min<std::uint64_t>(size, static_cast<std::uint64_t>(st.st_size) - offset)));
    std::size_t done = 0;
    while (done < data.size()) {
        ssize_t n =
            ::pread(fd, data.data() + done, data.size() - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    data.resize(done);
    return data;
}

std::optional<std::uint64_t> FileSize(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return static_cast<std::uint64_t>(st.st_size);
}

namespace {

bool WriteAll(int fd, const std::string& data) {
    std::size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

bool WriteFileAtomic(const std::string& path, const std::string& data) {
    const std::string dir = DirectoryOf(path);
    std::string tmpl = dir + "/." + FileNameOf(path) + ".XXXXXX";
    int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    mode_t mode = 0644;
    if (::stat(path.c_str(), &st) == 0) mode = st.st_mode & 07777;
    ::fchmod(fd, mode);
    bool ok = WriteAll(fd, data) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (ok) ok = ::rename(tmpl.c_str(), path.c_str()) == 0;
    if (!ok) {
        ::unlink(tmpl.c_str());
        return false;
    }
    // Make the rename itself durable.
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

std::optional<std::string> WriteTargetOf(const std::string& path) {
    struct stat lst {};
    if (::lstat(path.c_str(), &lst) != 0 || !S_ISLNK(lst.st_mode)) return path;
    // The rename replaces the target, never the link itself.
    return ResolvedPath(path);
}

FileResult UpdateFileLocked(
    const std::string& path,
    const std::function<std::optional<std::string>(std::optional<std::string>)>& update) {
    std::optional<std::string> target = WriteTargetOf(path);
    if (!target) return FileResult::BrokenLink;
    struct stat st {};
    if (::stat(target->c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return FileResult::NotRegular;
    if (!IsDirectory(DirectoryOf(*target))) return FileResult::WriteFailed;
    FileLock lock;
    // The lock is on the directory: the file itself is replaced by each write. A holder keeps it
    // only for one read-modify-write, but on a loaded machine with a slow disk a queue of writers
    // can take seconds; give up only on a holder that is plainly stuck.
    constexpr int kTimeoutMs = 30000;
    if (!lock.Acquire(DirectoryOf(*target), kTimeoutMs)) return FileResult::Busy;
    FileContents old = ReadRegularFile(*target);
    if (old.result != FileResult::Ok && old.result != FileResult::Missing) return old.result;
    std::optional<std::string> next =
        update(old.result == FileResult::Ok ? std::optional<std::string>(std::move(old.data))
                                            : std::nullopt);
    if (!next) return FileResult::Ok;
    return WriteFileAtomic(*target, *next) ? FileResult::Ok : FileResult::WriteFailed;
}

FileLock::FileLock(FileLock&& other) noexcept : m_fd(other.m_fd) {
    other.m_fd = -1;
}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
    if (this != &other) {
        Release();
        m_fd = other.m_fd;
        other.m_fd = -1;
    }
    return *this;
}

FileLock::~FileLock() {
    Release();
}

bool FileLock::Acquire(const std::string& path, int timeoutMs, bool createFile) {
    Release();
    int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    if (createFile) flags = O_RDWR | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    int fd = ::open(path.c_str(), flags, 0644);
    if (fd < 0) return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            m_fd = fd;
            return true;
        }
        if (errno != EWOULDBLOCK && errno != EINTR) break;
        if (std::chrono::steady_clock::now() >= deadline) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ::close(fd);
    return false;
}

void FileLock::Release() {
    if (m_fd >= 0) {
        ::flock(m_fd, LOCK_UN);
        ::close(m_fd);
        m_fd = -1;
    }
}

}  // namespace zel::platform
