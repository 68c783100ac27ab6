#pragma once
// Things a path given as a file may turn out to be: the table that every reader and writer of
// outside files is tested against.

#include <string>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace zel::testing {

enum class FileKind {
    Missing,
    Regular,
    Directory,
    Fifo,
    Socket,
    DeviceLink,    // a symbolic link to /dev/null
    DanglingLink,  // a symbolic link to a file that does not exist
    RegularLink,   // a symbolic link to a regular file beside it
    NoPermission,  // a regular file of mode 000 (root reads it all the same)
};

inline const char* FileKindName(FileKind k) {
    switch (k) {
        case FileKind::Missing:
            return "Missing";
        case FileKind::Regular:
            return "Regular";
        case FileKind::Directory:
            return "Directory";
        case FileKind::Fifo:
            return "Fifo";
        case FileKind::Socket:
            return "Socket";
        case FileKind::DeviceLink:
            return "DeviceLink";
        case FileKind::DanglingLink:
            return "DanglingLink";
        case FileKind::RegularLink:
            return "RegularLink";
        case FileKind::NoPermission:
            return "NoPermission";
    }
    return "?";
}

// Makes path that kind of thing; a regular file (or a link's target, path + ".target") gets
// content. False when the kind cannot be made here.
inline bool MakeFileKind(const std::string& path, FileKind kind, const std::string& content) {
    auto write = [](const std::string& p, const std::string& text) {
        int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0) return false;
        bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
        return ::close(fd) == 0 && ok;
    };
    switch (kind) {
        case FileKind::Missing:
            return true;
        case FileKind::Regular:
            return write(path, content);
        case FileKind::Directory:
            return ::mkdir(path.c_str(), 0755) == 0;
        case FileKind::Fifo:
            return ::mkfifo(path.c_str(), 0644) == 0;
        case FileKind::Socket: {
            sockaddr_un addr{};
            addr.sun_family = AF_UNIX;
            if (path.size() >= sizeof addr.sun_path) return false;
            path.copy(addr.sun_path, path.size());
            int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
            if (s < 0) return false;
            bool ok = ::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
            ::close(s);  // the socket file stays
            return ok;
        }
        case FileKind::DeviceLink:
            return ::symlink("/dev/null", path.c_str()) == 0;
        case FileKind::DanglingLink:
            return ::symlink((path + ".target").c_str(), path.c_str()) == 0;
        case FileKind::RegularLink:
            return write(path + ".target", content) &&
                   ::symlink((path + ".target").c_str(), path.c_str()) == 0;
        case FileKind::NoPermission:
            return write(path, content) && ::chmod(path.c_str(), 0) == 0;
    }
    return false;
}

// Whether the kind shows itself here: root reads a file of mode 000.
inline bool FileKindHolds(FileKind kind) {
    return kind != FileKind::NoPermission || ::geteuid() != 0;
}

}  // namespace zel::testing
