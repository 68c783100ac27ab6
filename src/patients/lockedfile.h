#pragma once
// Database, comment and tag files are used "without sharing": every access holds an exclusive
// advisory lock on the file for the one operation, so that two workstations on a shared
// directory never interleave their writes.

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

namespace zel::patients {

enum class FileStatus {
    Ok,
    Busy,         // another process holds the file longer than the wait
    Failed,       // cannot be opened, created, read or written
    NotRegular,   // a FIFO, a device, a directory: never opened
    NotDatabase,  // holds bytes that cannot be patient records: left as it is
    TooLarge,     // a new record would start beyond the positions the layout can hold
    NotFound,     // no record of that unique name
    InvalidName,  // not a unique name (15 capitals): never turned into a path
    SameFile,     // the export target is the database itself
};

// How long an access waits for another process's lock, in milliseconds.
inline constexpr int kDefaultLockWaitMs = 2000;
std::atomic<int>& LockWaitMs();

// The clear message for a file another process keeps busy, in the user's language.
std::string BusyMessage(const std::string& path);
// The message the dialogs show for any status but Ok, in the user's language.
std::string StatusMessage(FileStatus status, const std::string& path);

class LockedFile {
public:
    LockedFile() = default;
    LockedFile(const LockedFile&) = delete;
    LockedFile& operator=(const LockedFile&) = delete;
    ~LockedFile() { Close(); }

    enum OpenFlags : unsigned {
        kCreate = 1,    // create the file when it does not exist
        kNoFollow = 2,  // refuse a symbolic link as the last component
        kReadOnly = 4,
    };
    // Opens (for reading and writing unless kReadOnly) a regular file, without ever blocking on
    // a FIFO or a device, and waits for the lock.
    FileStatus Open(const std::string& path, unsigned flags = kCreate);
    void Close();
    bool IsOpen() const { return m_fd >= 0; }

    std::uint64_t Size() const;
    bool ReadAt(void* data, std::size_t size, std::uint64_t offset) const;
    bool WriteAt(const void* data, std::size_t size, std::uint64_t offset);
    std::optional<std::string> ReadAll() const;
    bool Truncate(std::uint64_t size);
    bool Sync();

private:
    int m_fd = -1;
};

}  // namespace zel::patients
