// The termios layer on a pseudo-terminal: port names, raw line settings (every byte value
// arrives unchanged), read time-outs, DTR, waiting for data or the wake event, hang-up.

#include "platform/serial/serial_port.h"
#include "tests/platform/serial/pseudo_terminal.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace {

// COM numbers count from one and ttyS numbers from zero, so COM1 gives /dev/ttyS0 and COM256 gives
// /dev/ttyS255. A full /dev/ path passes through as it is. Zero, a leading zero, a sign, a
// trailing letter or the number 1234 give an empty path.
TEST(SerialPortNames, MapToDevicePaths) {
    struct Case {
        const char* name;
        const char* path;
    };
    const Case cases[] = {
        {"COM1", "/dev/ttyS0"},        {"COM2", "/dev/ttyS1"},   {"com4", "/dev/ttyS3"},
        {"COM10", "/dev/ttyS9"},       {"COM256", "/dev/ttyS255"},
        {"/dev/ttyUSB0", "/dev/ttyUSB0"}, {"/dev/pts/7", "/dev/pts/7"},
        {"COM0", ""},                  {"COM01", ""},            {"COM", ""},
        {"COM1x", ""},                 {"COM-1", ""},            {"COM1234", ""},
        {"none", ""},                  {"Microphone", ""},       {"", ""},
        {"ttyUSB0", ""},               {"dev/ttyS0", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(serial::DevicePathForPortName(c.name), c.path) << c.name;
}

TEST(SerialPortOpen, MissingDeviceFailsWithErrno) {
    // Cleared first, so the ENOENT below can't be left over from an earlier call.
    errno = 0;
    EXPECT_EQ(serial::OpenDevice("/dev/volantis-no-such-port"), -1);
    EXPECT_EQ(errno, ENOENT);
    errno = 0;
    EXPECT_EQ(serial::OpenDevice(""), -1);
    EXPECT_EQ(errno, ENOENT);
}

// Gives each test its own terminal with the slave side open, so line settings left by one test
// don't reach the next. The wake event is not created here: a test that waits has to call
// wake.Create() first.
class SerialPortOnPty : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(pty.Valid());
        fd = serial::OpenDevice(pty.SlavePath());
        ASSERT_GE(fd, 0) << errno;
    }
    // Runs before the members are destroyed, so the slave side is closed while pty still holds the
    // master, unless the test closed that itself.
    void TearDown() override { serial::CloseDevice(fd); }

    // Reads until `count` bytes arrived or the waits run dry.
    std::vector<uint8_t> ReadBytes(size_t count) {
        std::vector<uint8_t> received;
        uint8_t buffer[64];
        // One read takes at most 64 bytes, so the 265 bytes of the raw test need at least five
        // rounds. A time-out or an error ends the loop with a short result, which fails the
        // caller's comparison and doesn't hang the test.
        while (received.size() < count) {
            const serial::WaitOutcome outcome = serial::WaitForDeviceOrWake(fd, wake, 2000);
            if (outcome != serial::WaitOutcome::Readable) break;
            const serial::ReadResult read = serial::ReadAvailable(fd, buffer, sizeof buffer);
            if (read.error != 0) break;
            received.insert(received.end(), buffer, buffer + read.count);
        }
        return received;
    }

    PseudoTerminal pty;
    serial::WakeEvent wake;
    int fd = -1;
};

TEST_F(SerialPortOnPty, RawSettingsPassEveryByteUnchanged) {
    ASSERT_EQ(wake.Create(), 0);
    serial::LineStep step = serial::LineStep::None;
    ASSERT_EQ(serial::ApplyLineSettings(fd, serial::LineSettings{}, step), 0);
    EXPECT_EQ(step, serial::LineStep::None);
    // With both values zero a read returns at once with whatever is queued; the waiting is left to
    // WaitForDeviceOrWake.
    ASSERT_EQ(serial::SetReadTimeouts(fd, {0, 0}), 0);

    // Read back from the device because tcsetattr reports success even when it could apply just a
    // part of the request.
    termios attributes{};
    ASSERT_EQ(tcgetattr(fd, &attributes), 0);
    EXPECT_EQ(cfgetispeed(&attributes), static_cast<speed_t>(B9600));
    EXPECT_EQ(cfgetospeed(&attributes), static_cast<speed_t>(B9600));
    EXPECT_EQ(attributes.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(attributes.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
    EXPECT_EQ(attributes.c_cflag & (CLOCAL | CREAD), static_cast<tcflag_t>(CLOCAL | CREAD));
    // ICANON would hold bytes back until a line end, and ISIG would turn 0x03 into an interrupt.
    EXPECT_EQ(attributes.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
    // IXON would swallow 0x11 and 0x13, ICRNL would turn 0x0d into 0x0a, and ISTRIP would clear
    // the top bit of values from 128 up.
    EXPECT_EQ(attributes.c_iflag & (IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP | INPCK), 0u);
    EXPECT_EQ(attributes.c_oflag & OPOST, 0u);
    EXPECT_EQ(attributes.c_cc[VMIN], 0);
    EXPECT_EQ(attributes.c_cc[VTIME], 0);

    // The control characters first (interrupt, carriage return, XON, XOFF, delete, end
    // of file, line feed), then every byte value.
    std::vector<uint8_t> sent = {0x03, 0x0d, 0x11, 0x13, 0x7f, 0x04, 0x0a, 0x1a, 0x1c};
    for (int value = 0; value < 256; ++value) sent.push_back(static_cast<uint8_t>(value));
    // Nothing reads while this blocking write runs, so the 9 + 256 bytes have to fit into the
    // terminal's queue.
    ASSERT_TRUE(pty.Write(sent));
    EXPECT_EQ(ReadBytes(sent.size()), sent);
}

TEST_F(SerialPortOnPty, ReadTimeoutsRoundTrip) {
    // Two different values, so a mix-up of the two fields would show.
    ASSERT_EQ(serial::SetReadTimeouts(fd, {3, 7}), 0);
    serial::ReadTimeouts timeouts;
    ASSERT_EQ(serial::GetReadTimeouts(fd, timeouts), 0);
    EXPECT_EQ(timeouts.minimumBytes, 3);
    EXPECT_EQ(timeouts.tenths, 7);
}

TEST_F(SerialPortOnPty, DtrFailsOnAPseudoTerminalWithItsErrno) {
    errno = 0;
    // A pseudo-terminal has no modem lines, so the request fails. The error is returned and also
    // left in errno.
    const int error = serial::SetDtr(fd, true);
    EXPECT_NE(error, 0);
    EXPECT_EQ(errno, error);
    EXPECT_NE(serial::SetDtr(fd, false), 0);
}

TEST_F(SerialPortOnPty, PurgeDiscardsQueuedInput) {
    ASSERT_EQ(wake.Create(), 0);
    serial::LineStep step;
    ASSERT_EQ(serial::ApplyLineSettings(fd, serial::LineSettings{}, step), 0);
    ASSERT_TRUE(pty.Write({5, 6, 7}));
    // Waits for the bytes to reach the slave side first; a purge that ran earlier would find
    // nothing to discard.
    ASSERT_EQ(serial::WaitForDeviceOrWake(fd, wake, 2000), serial::WaitOutcome::Readable);
    EXPECT_EQ(serial::PurgeDevice(fd), 0);
    // A limit of zero looks once without waiting.
    EXPECT_EQ(serial::WaitForDeviceOrWake(fd, wake, 0), serial::WaitOutcome::TimedOut);
}

TEST_F(SerialPortOnPty, WaitSeesTimeoutDataWakeAndHangUp) {
    ASSERT_EQ(wake.Create(), 0);
    serial::LineStep step;
    // Raw mode is needed here: in line mode the single byte written below would not make the
    // device readable without a line end.
    ASSERT_EQ(serial::ApplyLineSettings(fd, serial::LineSettings{}, step), 0);

    EXPECT_EQ(serial::WaitForDeviceOrWake(fd, wake, 10), serial::WaitOutcome::TimedOut);

    ASSERT_TRUE(pty.Write({42}));
    EXPECT_EQ(serial::WaitForDeviceOrWake(fd, wake, 2000), serial::WaitOutcome::Readable);

    // The wake event wins over waiting data and stays signalled until reset.
    ASSERT_EQ(wake.Signal(), 0);
    ASSERT_EQ(wake.Signal(), 0);
    EXPECT_EQ(serial::WaitForDeviceOrWake(fd, wake, 2000), serial::WaitOutcome::Woken);
    EXPECT_EQ(serial::WaitForDeviceOrWake(fd, wake, 2000), serial::WaitOutcome::Woken);
    // One reset clears both signals. The byte 42 was not consumed by the woken waits, so the next
    // wait reports it.
    wake.Reset();
    EXPECT_EQ(serial::WaitForDeviceOrWake(fd, wake, 2000), serial::WaitOutcome::Readable);

    uint8_t buffer[11];
    serial::ReadResult read = serial::ReadAvailable(fd, buffer, sizeof buffer);
    ASSERT_EQ(read.count, 1u);
    EXPECT_EQ(buffer[0], 42);

    // The byte has been read by now, so no queued input competes with the hang-up.
    pty.CloseMaster();
    EXPECT_EQ(serial::WaitForDeviceOrWake(fd, wake, 2000), serial::WaitOutcome::HungUp);
    read = serial::ReadAvailable(fd, buffer, sizeof buffer);
    EXPECT_EQ(read.count, 0u);
    // A read after a hang-up may fail with EIO or report the end of the data, and both are
    // accepted.
    EXPECT_TRUE(read.error == EIO || read.ended) << read.error;
}

TEST(SerialPortOnOtherFiles, NotATerminalFailsTheSettingsAndEndsOnRead) {
    const int fd = serial::OpenDevice("/dev/null");
    ASSERT_GE(fd, 0);
    serial::LineStep step = serial::LineStep::None;
    EXPECT_EQ(serial::ApplyLineSettings(fd, serial::LineSettings{}, step), ENOTTY);
    // The step names where the work stopped: reading the current attributes fails before anything
    // is changed.
    EXPECT_EQ(step, serial::LineStep::Read);
    serial::ReadTimeouts timeouts;
    EXPECT_EQ(serial::GetReadTimeouts(fd, timeouts), ENOTTY);

    serial::WakeEvent wake;
    ASSERT_EQ(wake.Create(), 0);
    // /dev/null polls as ready though it has no data, so the end shows just in the read that
    // follows.
    EXPECT_EQ(serial::WaitForDeviceOrWake(fd, wake, 2000), serial::WaitOutcome::Readable);
    uint8_t buffer[11];
    EXPECT_TRUE(serial::ReadAvailable(fd, buffer, sizeof buffer).ended);
    serial::CloseDevice(fd);
}

}  // namespace
