/*
 * Wraps termios, poll and eventfd for a reader of a serial line. A port name becomes a device
 * path, the opened descriptor gets its line settings, and the reader then alternates between
 * WaitForDeviceOrWake and ReadAvailable until data ends or another part of the program signals the
 * WakeEvent. Descriptors from OpenDevice belong to the caller, while a WakeEvent owns its own.
 * Failures travel as errno values, so cleanup code here takes care not to overwrite errno.
 */
#include "platform/serial/serial_port.h"

#include <algorithm>
#include <cerrno>
#include <cctype>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace serial {

namespace {

// Returns 0 on success, else errno (left in errno as well).
int Result(int systemResult) { return systemResult < 0 ? errno : 0; }

// A rate that is not listed, such as 14400, gives 9600 and no error.
speed_t SpeedFor(uint32_t baudRate) {
    switch (baudRate) {
        case 1200: return B1200;
        case 2400: return B2400;
        case 4800: return B4800;
        case 19200: return B19200;
        case 38400: return B38400;
        case 57600: return B57600;
        case 115200: return B115200;
        default: return B9600;
    }
}

tcflag_t DataBitsFlag(uint8_t bits) {
    switch (bits) {
        case 5: return CS5;
        case 6: return CS6;
        case 7: return CS7;
        default: return CS8;
    }
}

}  // namespace

std::string DevicePathForPortName(std::string_view name) {
    if (!name.empty() && name.front() == '/') return std::string(name);
    // Four to six characters leave one to three digits, so the number cannot overflow. COM3 gives
    // /dev/ttyS2; COM0 and COM01 are turned down below.
    if (name.size() < 4 || name.size() > 6) return {};
    if (std::toupper(static_cast<unsigned char>(name[0])) != 'C' ||
        std::toupper(static_cast<unsigned char>(name[1])) != 'O' ||
        std::toupper(static_cast<unsigned char>(name[2])) != 'M')
        return {};
    int number = 0;
    for (char c : name.substr(3)) {
        if (c < '0' || c > '9') return {};
        number = number * 10 + (c - '0');
    }
    if (number < 1 || name[3] == '0') return {};
    return "/dev/ttyS" + std::to_string(number - 1);
}

int OpenDevice(const std::string& path) {
    // DevicePathForPortName gives an empty path for an unknown name; it fails here like a missing
    // device.
    if (path.empty()) {
        errno = ENOENT;
        return -1;
    }
    return ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
}

void CloseDevice(int fd) {
    if (fd >= 0) {
        // Keeps the errno of an earlier failure, so a caller can close first and report
        // afterwards.
        const int saved = errno;
        ::close(fd);
        errno = saved;
    }
}

// Starts from the device's present attributes and changes them in memory; nothing reaches the
// device before tcsetattr. cfmakeraw has to come first because it resets character size and
// parity: 7 data bits with even parity end as CS7 and PARENB. The C library's cfmakeraw may also
// reset VMIN and VTIME, so call SetReadTimeouts after this.
int ApplyLineSettings(int fd, const LineSettings& settings, LineStep& failedStep) {
    failedStep = LineStep::None;
    termios attributes{};
    if (::tcgetattr(fd, &attributes) < 0) {
        failedStep = LineStep::Read;
        return errno;
    }
    ::cfmakeraw(&attributes);
    const speed_t speed = SpeedFor(settings.baudRate);
    ::cfsetispeed(&attributes, speed);
    ::cfsetospeed(&attributes, speed);

    attributes.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
    attributes.c_cflag |= DataBitsFlag(settings.dataBits) | CLOCAL | CREAD;
    if (settings.parity != Parity::None) attributes.c_cflag |= PARENB;
    if (settings.parity == Parity::Odd) attributes.c_cflag |= PARODD;
    if (settings.stopBits == 2) attributes.c_cflag |= CSTOPB;
    if (settings.hardwareFlowControl) attributes.c_cflag |= CRTSCTS;

    attributes.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY | INPCK);
    if (settings.parity != Parity::None) attributes.c_iflag |= INPCK;
    if (settings.softwareFlowOut) attributes.c_iflag |= IXON;
    if (settings.softwareFlowIn) attributes.c_iflag |= IXOFF;
    attributes.c_cc[VSTART] = settings.xonChar;
    attributes.c_cc[VSTOP] = settings.xoffChar;

    if (::tcsetattr(fd, TCSANOW, &attributes) < 0) {
        failedStep = LineStep::Write;
        return errno;
    }
    return 0;
}

int GetReadTimeouts(int fd, ReadTimeouts& timeouts) {
    termios attributes{};
    if (::tcgetattr(fd, &attributes) < 0) return errno;
    timeouts.minimumBytes = attributes.c_cc[VMIN];
    timeouts.tenths = attributes.c_cc[VTIME];
    return 0;
}

// Reads the attributes first so that speed, framing and flow control stay as they were.
int SetReadTimeouts(int fd, const ReadTimeouts& timeouts) {
    termios attributes{};
    if (::tcgetattr(fd, &attributes) < 0) return errno;
    attributes.c_cc[VMIN] = timeouts.minimumBytes;
    attributes.c_cc[VTIME] = timeouts.tenths;
    return Result(::tcsetattr(fd, TCSANOW, &attributes));
}

// These ioctls change just the bits passed, so RTS keeps its state.
int SetDtr(int fd, bool on) {
    int lines = TIOCM_DTR;
    return Result(::ioctl(fd, on ? TIOCMBIS : TIOCMBIC, &lines));
}

int PurgeDevice(int fd) { return Result(::tcflush(fd, TCIOFLUSH)); }

// Capacity must be above 0, since a read of 0 bytes would count as the end. With VMIN and VTIME
// both 0 a quiet terminal may also return 0, which is why a wait has to come first.
ReadResult ReadAvailable(int fd, uint8_t* buffer, size_t capacity) {
    for (;;) {
        const ssize_t n = ::read(fd, buffer, capacity);
        if (n > 0) return {static_cast<size_t>(n), 0};
        if (n == 0) return {0, 0, true};
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return {};
        return {0, errno};
    }
}

WakeEvent::~WakeEvent() { Close(); }

int WakeEvent::Create() {
    Close();
    fd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    return fd_ < 0 ? errno : 0;
}

void WakeEvent::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

int WakeEvent::Signal() {
    const uint64_t one = 1;
    for (;;) {
        if (::write(fd_, &one, sizeof one) == static_cast<ssize_t>(sizeof one)) return 0;
        if (errno == EINTR) continue;
        // A full counter (EAGAIN) is still signalled.
        return errno == EAGAIN ? 0 : errno;
    }
}

// One read sets the whole counter to 0, so three Signals need one Reset. The descriptor is
// non-blocking, so an event that is not signalled returns at once with EAGAIN, which the restored
// errno hides.
void WakeEvent::Reset() {
    uint64_t value = 0;
    const int saved = errno;
    while (::read(fd_, &value, sizeof value) < 0 && errno == EINTR) {
    }
    errno = saved;
}

WaitOutcome WaitForDeviceOrWake(int fd, const WakeEvent& wake, int timeoutMs) {
    pollfd fds[2] = {{wake.Descriptor(), POLLIN, 0}, {fd, POLLIN, 0}};
    const int ready = ::poll(fds, 2, timeoutMs);
    if (ready < 0) return errno == EINTR ? WaitOutcome::TimedOut : WaitOutcome::Failed;
    if (ready == 0) return WaitOutcome::TimedOut;
    // The wake event is tested first so that steady incoming data cannot delay a stop request.
    if (fds[0].revents & POLLIN) return WaitOutcome::Woken;
    if (fds[0].revents & (POLLERR | POLLNVAL)) {
        // poll reports a bad descriptor through revents and not through errno, so the value is set
        // here.
        errno = EBADF;
        return WaitOutcome::Failed;
    }
    // Hang-up is tested before data because both can be set together; the caller still has to read
    // what is left.
    if (fds[1].revents & (POLLHUP | POLLERR | POLLNVAL)) return WaitOutcome::HungUp;
    if (fds[1].revents & POLLIN) return WaitOutcome::Readable;
    return WaitOutcome::TimedOut;
}

}  // namespace serial

namespace serial {

std::vector<std::string> ListUsbSerialDevices(size_t maxPathLength) {
    std::vector<std::string> devices;
    DIR* dir = ::opendir("/dev");
    if (!dir) return devices;
    while (dirent* entry = ::readdir(dir)) {
        std::string_view name = entry->d_name;
        if (!name.starts_with("ttyUSB") && !name.starts_with("ttyACM")) continue;
        std::string path = "/dev/" + std::string(name);
        if (path.size() <= maxPathLength) devices.push_back(std::move(path));
    }
    ::closedir(dir);
    // readdir gives no fixed order. The sort is by character, so ttyUSB10 comes before ttyUSB2.
    std::sort(devices.begin(), devices.end());
    return devices;
}

}  // namespace serial
