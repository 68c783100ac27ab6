#pragma once
// The kernel's video capture calls, and nothing else, behind one interface: the camera source
// speaks V4L2 through it, the workstation through libv4l2 (which converts the formats a
// camera offers into ones we read), the tests through a fake device.

#include <cstddef>
#include <memory>
#include <string>

namespace zel::video {

class CaptureDevice {
public:
    virtual ~CaptureDevice() = default;
    // As open(2), close(2), ioctl(2), mmap(2) (shared, read and write), munmap(2): -1 (or
    // MAP_FAILED) and errno on failure.
    virtual int Open(const std::string& path) = 0;
    virtual int Close(int fd) = 0;
    virtual int Ioctl(int fd, unsigned long request, void* arg) = 0;
    virtual void* Map(int fd, std::size_t length, long offset) = 0;
    virtual int Unmap(void* address, std::size_t length) = 0;
    // poll(2) for input on fd: > 0 ready, 0 timed out, -1 error; *hangup when the device
    // reported POLLERR or POLLHUP (a camera unplugged).
    virtual int Poll(int fd, int timeoutMs, bool* hangup) = 0;
};

// libv4l2 over the kernel's devices.
std::unique_ptr<CaptureDevice> CreateSystemCaptureDevice();

}  // namespace zel::video
