#pragma once
// Whole-file reads and crash-safe writes, and advisory locks shared by threads and processes.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace zel::platform {

// The whole file, or nothing when it cannot be opened.
std::optional<std::string> ReadWholeFile(const std::string& path);

// At most size bytes from offset: fewer when the file ends before, nothing when it cannot be
// opened. Never reads more than asked, whatever the file's size.
std::optional<std::string> ReadFileRange(const std::string& path, std::uint64_t offset,
                                         std::size_t size);
// The size of a file, nothing when it cannot be examined.
std::optional<std::uint64_t> FileSize(const std::string& path);

// Writes data to path through a temporary file in the same directory, flushed to disk and then
// renamed over path: a process that dies at any point leaves the old or the new content.
bool WriteFileAtomic(const std::string& path, const std::string& data);

// Read-modify-write of one file under an exclusive lock on its directory. update receives the
// current content (nothing when the file does not exist) and returns the new content, or
// nothing to leave the file as it is. Returns false when the lock or the write failed.
bool UpdateFileLocked(
    const std::string& path,
    const std::function<std::optional<std::string>(std::optional<std::string>)>& update);

// An exclusive flock() held for the lifetime of the object. flock locks belong to an open file
// description, so two objects exclude each other within one process as across processes.
class FileLock {
public:
    FileLock() = default;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    FileLock(FileLock&& other) noexcept;
    FileLock& operator=(FileLock&& other) noexcept;
    ~FileLock();

    // Opens path (a file, created when createFile, or a directory) and waits up to timeoutMs
    // for the lock. False when the file cannot be opened or the lock is not had in time.
    bool Acquire(const std::string& path, int timeoutMs, bool createFile = false);
    void Release();
    bool Held() const { return m_fd >= 0; }
    int Descriptor() const { return m_fd; }

private:
    int m_fd = -1;
};

// Directory part of a path ("." when there is none) and the last component.
std::string DirectoryOf(const std::string& path);
std::string FileNameOf(const std::string& path);
bool FileExists(const std::string& path);
bool IsDirectory(const std::string& path);

}  // namespace zel::platform
