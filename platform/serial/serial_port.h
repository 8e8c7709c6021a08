#pragma once
// Serial devices on termios: naming, raw line settings, DTR, reads, and a wake-up event
// that ends a reader's wait. Every call that can fail returns 0 on success or the errno
// of the failed system call, and leaves that value in errno for the caller's report.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace serial {

// The device behind a port name: "COMn" (any case, n from 1) is /dev/ttyS(n-1); a name
// that starts with "/" is a device path as it stands (a USB adapter, a pseudo-terminal).
// Any other name gives "" (no device).
std::string DevicePathForPortName(std::string_view name);

// The USB serial adapters present (/dev/ttyUSB*, /dev/ttyACM*), sorted, each path at most
// maxPathLength characters; that is where USB transmitter cables appear.
std::vector<std::string> ListUsbSerialDevices(size_t maxPathLength);

// Opens a device for reading: not as controlling terminal, non-blocking, close-on-exec.
// Gives -1 (errno set) when it cannot be opened.
int OpenDevice(const std::string& path);
void CloseDevice(int fd);

// The line settings written by ApplyLineSettings.
enum class Parity : uint8_t { None, Odd, Even };
struct LineSettings {
    uint32_t baudRate = 9600;
    uint8_t dataBits = 8;
    Parity parity = Parity::None;
    uint8_t stopBits = 1;
    bool hardwareFlowControl = false;  // RTS/CTS
    bool softwareFlowOut = false;      // XON/XOFF on output
    bool softwareFlowIn = false;       // XON/XOFF on input
    uint8_t xonChar = 0x11;
    uint8_t xoffChar = 0x13;
};

// Which step of ApplyLineSettings failed.
enum class LineStep : uint8_t { None, Read, Write };

// Reads the device's settings, makes them raw (no echo, no line editing, no character
// translation or signals), sets speed, framing and flow control, enables the receiver
// and ignores modem control lines, then writes them back at once.
int ApplyLineSettings(int fd, const LineSettings& settings, LineStep& failedStep);

// How a read returns: the minimum count and the inter-byte time in tenths of a second
// (termios VMIN and VTIME).
struct ReadTimeouts {
    uint8_t minimumBytes = 0;
    uint8_t tenths = 0;
};
int GetReadTimeouts(int fd, ReadTimeouts& timeouts);
int SetReadTimeouts(int fd, const ReadTimeouts& timeouts);

// Raises or drops DTR. Pseudo-terminals have no modem lines: this fails on them.
int SetDtr(int fd, bool on);

// Discards what is queued in both directions.
int PurgeDevice(int fd);

// Reads what is there, up to capacity bytes, without waiting. With no data the count
// is 0 and so is the error. Called after a wait reported the device readable or hung
// up, a read that returns nothing at all means the stream has ended (a hung-up
// terminal, a device that is not a terminal): `ended` is then set.
struct ReadResult {
    size_t count = 0;    // bytes read
    int error = 0;       // 0, or the errno of a failed read (EIO when the other side is gone)
    bool ended = false;  // the read returned end of file
};
ReadResult ReadAvailable(int fd, uint8_t* buffer, size_t capacity);

// A wake-up event (eventfd): Signal makes it readable until Reset.
class WakeEvent {
public:
    WakeEvent() = default;
    ~WakeEvent();
    WakeEvent(const WakeEvent&) = delete;
    WakeEvent& operator=(const WakeEvent&) = delete;

    int Create();  // 0, or errno
    void Close();
    bool Valid() const { return fd_ >= 0; }
    int Signal();  // 0, or errno
    void Reset();
    int Descriptor() const { return fd_; }

private:
    int fd_ = -1;
};

// Waits for data on the device or for the wake event, at most timeoutMs milliseconds.
enum class WaitOutcome : uint8_t {
    Woken,     // the wake event is signalled (takes precedence over data)
    Readable,  // data to read
    HungUp,    // the device is gone (hang-up, error): read what is left, then stop
    TimedOut,
    Failed,    // the wait itself failed; errno set (an interrupted wait counts as TimedOut)
};
WaitOutcome WaitForDeviceOrWake(int fd, const WakeEvent& wake, int timeoutMs);

}  // namespace serial
