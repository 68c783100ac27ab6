#pragma once
// Whole-file reads and crash-safe writes, and advisory locks shared by threads and processes.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace zel::platform {

// What became of a file operation.
enum class FileResult {
    Ok,
    Missing,      // no such file (a missing file is no failure for most readers)
    NotRegular,   // a FIFO, a device, a directory or a socket: never opened for data
    Unreadable,   // exists but cannot be read (permissions, I/O error)
    Busy,         // the lock was not had in time
    WriteFailed,  // the new content could not be written
    BrokenLink,   // a symbolic link whose target does not exist
    Refused,      // the request itself is not acceptable (a name or value the file cannot hold)
};

// An English phrase for messages ("is not a regular file").
const char* DescribeFileResult(FileResult result);

struct FileContents {
    FileResult result = FileResult::Unreadable;
    std::string data;  // the whole file when result is Ok
};

// Opens path with flags (O_RDONLY, O_RDWR, O_CREAT ...) only when it is a regular file; never
// blocks on a FIFO or a device and never opens one. Returns the descriptor, or -1 with result
// set to why.
int OpenRegularFile(const std::string& path, int flags, FileResult& result, unsigned mode = 0644);

// The whole regular file, or why not.
FileContents ReadRegularFile(const std::string& path);
// The whole file, or nothing when it cannot be read as a regular file.
std::optional<std::string> ReadWholeFile(const std::string& path);

// At most size bytes from offset of a regular file: fewer when the file ends before, nothing
// when it cannot be opened. Never reads more than asked, whatever the file's size.
std::optional<std::string> ReadFileRange(const std::string& path, std::uint64_t offset,
                                         std::size_t size);
// The size of a file, nothing when it cannot be examined.
std::optional<std::uint64_t> FileSize(const std::string& path);

// Writes data to path through a temporary file in the same directory, flushed to disk and then
// renamed over path: a process that dies at any point leaves the old or the new content.
bool WriteFileAtomic(const std::string& path, const std::string& data);

// The file a write to path must replace: path itself, or the final target of a symbolic link
// (so that the link survives). Nothing for a link whose target is missing.
std::optional<std::string> WriteTargetOf(const std::string& path);

// Read-modify-write of one file under an exclusive lock on its directory. update receives the
// current content (nothing when the file does not exist) and returns the new content, or
// nothing to leave the file as it is. A symbolic link is written through to its target. A file
// that exists but cannot be read, or is not a regular file, is never written (nor is the lock
// taken for it).
FileResult UpdateFileLocked(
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

// The absolute path with every symbolic link, "." and ".." resolved; nothing when some part
// does not exist.
std::optional<std::string> ResolvedPath(const std::string& path);
// True when path, resolved, is a regular file inside the resolved directory (at any depth).
bool IsRegularFileInside(const std::string& path, const std::string& directory);

}  // namespace zel::platform
