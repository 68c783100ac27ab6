#include "video/capturedevice.h"

#include <fcntl.h>
#include <libv4l2.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <cerrno>

namespace zel::video {

namespace {

class Libv4l2Device : public CaptureDevice {
public:
    int Open(const std::string& path) override {
        // A capture device is a character device: a configured path naming a file or a FIFO
        // is never opened for writing.
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0) return -1;
        if (!S_ISCHR(st.st_mode)) {
            errno = ENODEV;
            return -1;
        }
        // Non-blocking: a dequeue never waits; Poll does, with a timeout.
        return v4l2_open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    }
    int Close(int fd) override { return v4l2_close(fd); }
    int Ioctl(int fd, unsigned long request, void* arg) override {
        int r;
        do {
            r = v4l2_ioctl(fd, request, arg);
        } while (r == -1 && errno == EINTR);
        return r;
    }
    void* Map(int fd, std::size_t length, long offset) override {
        return v4l2_mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, offset);
    }
    int Unmap(void* address, std::size_t length) override { return v4l2_munmap(address, length); }
    int Poll(int fd, int timeoutMs, bool* hangup) override {
        pollfd p{fd, POLLIN, 0};
        int r;
        do {
            r = ::poll(&p, 1, timeoutMs);
        } while (r == -1 && errno == EINTR);
        if (hangup) *hangup = r > 0 && (p.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0;
        return r;
    }
};

}  // namespace

std::unique_ptr<CaptureDevice> CreateSystemCaptureDevice() {
    return std::make_unique<Libv4l2Device>();
}

}  // namespace zel::video
