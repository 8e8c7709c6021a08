// The serial transmitter interface on a pseudo-terminal: bytes written to the master
// side reach TransmitterChannels through the reader thread; reopening keeps the channel
// count; a hang-up ends the reader after one report; closing while data streams returns;
// the reports of the open and close steps.

#include "expr/error_report.h"
#include "input/channels.h"
#include "input/serial_transmitter.h"
#include "platform/system/messages.h"
#include "tests/platform/serial/pseudo_terminal.h"
#include "tests/support/wait_for.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr float kSentinel = 0.5f;  // no byte decodes to it (127.5 / 255)

float Byte(int b) { return static_cast<float>(b) / 255.0f; }

// Waits (bounded) until the condition holds; the reader works on its own thread.
bool ChannelIs(int number, float value) { return TransmitterChannels[number - 1].load() == value; }

class SerialTransmitterTest : public ::testing::Test {
protected:
    void SetUp() override {
        previousSink = SetMessageSink(&messages);
        ErrorBoxesEnabled = 0;
        TransmitterChannelCount = 0;
        for (auto& channel : TransmitterChannels) channel = kSentinel;
        ASSERT_TRUE(pty.Valid());
        InterfacePortName = pty.SlavePath();
        SerialGlobalsInit();
    }

    void TearDown() override {
        CloseSerialPort();
        SerialGlobalsCleanup();
        SetMessageSink(previousSink);
        ErrorBoxesEnabled = 0;
    }

    // The set-up's sequence for a named port.
    int Open() {
        CloseSerialPort();
        SerialDefaults();
        return OpenSerialPort();
    }

    size_t CountMessages(const std::string& part) const {
        size_t count = 0;
        for (const auto& message : messages.Messages())
            if (message.text.find(part) != std::string::npos) ++count;
        return count;
    }

    std::string AllMessages() const {
        std::string all;
        for (const auto& message : messages.Messages()) all += message.text + "|";
        return all;
    }

    CapturingMessageSink messages;
    MessageSink* previousSink = nullptr;
    PseudoTerminal pty;
};

TEST_F(SerialTransmitterTest, BytesOnThePortChangeTheChannels) {
    ASSERT_GE(Open(), 0);
    EXPECT_EQ(SerialConnected.load(), 1);
    EXPECT_EQ(ErrorBoxesEnabled.load(), 1);
    EXPECT_TRUE(SerialReaderRunning());
    // A pseudo-terminal has no DTR line: that one step is reported, and the port works.
    EXPECT_EQ(CountMessages("EscapeCommFunction (SETDTR)"), 1u) << AllMessages();
    EXPECT_EQ(messages.Count(), 1u) << AllMessages();

    ASSERT_TRUE(pty.Write({1, 8, 0, 255, 128}));
    ASSERT_TRUE(WaitFor([] { return ChannelIs(3, Byte(128)); }));
    EXPECT_TRUE(ChannelIs(1, 0.0f));
    EXPECT_TRUE(ChannelIs(2, 1.0f));
    EXPECT_TRUE(ChannelIs(4, kSentinel));
    EXPECT_EQ(TransmitterChannelCount.load(), 8);

    // A frame cut into single bytes arrives the same way.
    for (uint8_t b : {1, 2, 60, 70}) ASSERT_TRUE(pty.Write({b}));
    ASSERT_TRUE(WaitFor([] { return ChannelIs(2, Byte(70)); }));
    EXPECT_TRUE(ChannelIs(1, Byte(60)));
    EXPECT_EQ(TransmitterChannelCount.load(), 2);

    EXPECT_EQ(CloseSerialPort(), 1);
    EXPECT_EQ(SerialConnected.load(), 0);
    EXPECT_FALSE(SerialReaderRunning());
    EXPECT_EQ(CountMessages("EscapeCommFunction(CLRDTR)"), 1u) << AllMessages();
    // The channels keep their last values when the port closes.
    EXPECT_TRUE(ChannelIs(1, Byte(60)));
}

// Bytes that a terminal in its usual mode would take as control characters.
TEST_F(SerialTransmitterTest, ControlCharactersArriveAsChannelValues) {
    ASSERT_GE(Open(), 0);
    const std::vector<uint8_t> values = {0x03, 0x0d, 0x11, 0x13, 0x7f, 0x04, 0x0a, 0x1a, 0x1c, 0xff};
    std::vector<uint8_t> frame = {1, static_cast<uint8_t>(values.size())};
    frame.insert(frame.end(), values.begin(), values.end());
    ASSERT_TRUE(pty.Write(frame));
    ASSERT_TRUE(WaitFor([&] { return ChannelIs(static_cast<int>(values.size()), Byte(values.back())); }));
    for (size_t i = 0; i < values.size(); ++i)
        EXPECT_TRUE(ChannelIs(static_cast<int>(i + 1), Byte(values[i]))) << "channel " << i + 1;
}

TEST_F(SerialTransmitterTest, ReopenKeepsTheChannelCount) {
    ASSERT_GE(Open(), 0);
    ASSERT_TRUE(pty.Write({1, 4, 10}));
    ASSERT_TRUE(WaitFor([] { return ChannelIs(1, Byte(10)); }));
    ASSERT_EQ(CloseSerialPort(), 1);
    EXPECT_EQ(TransmitterChannelCount.load(), 4);

    // The new reader starts a new frame: channel bytes without a header are stored from
    // channel 1 on under the count kept from before.
    ASSERT_GE(Open(), 0);
    EXPECT_EQ(TransmitterChannelCount.load(), 4);
    ASSERT_TRUE(pty.Write({20, 30}));
    ASSERT_TRUE(WaitFor([] { return ChannelIs(2, Byte(30)); }));
    EXPECT_TRUE(ChannelIs(1, Byte(20)));
    EXPECT_TRUE(ChannelIs(3, kSentinel));
}

TEST_F(SerialTransmitterTest, HangUpEndsTheReaderAfterOneReport) {
    ASSERT_GE(Open(), 0);
    ASSERT_TRUE(pty.Write({1, 2, 10, 20}));
    ASSERT_TRUE(WaitFor([] { return ChannelIs(2, Byte(20)); }));
    messages.Clear();

    pty.CloseMaster();
    ASSERT_TRUE(WaitFor([] { return !SerialReaderRunning(); }));
    // Time for a wrongly repeating reader to report again.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_EQ(messages.Count(), 1u) << AllMessages();
    EXPECT_EQ(messages.Messages()[0].text, "Error 5: ReadFile in ReaderAndStatusProc.\n\rInput/output error\r\n");

    // The program runs on: the channels keep their values, and the close that follows
    // finds the reader ended and adds no reports about the lost device.
    EXPECT_TRUE(ChannelIs(2, Byte(20)));
    EXPECT_EQ(SerialConnected.load(), 1);
    EXPECT_EQ(CloseSerialPort(), 1);
    EXPECT_EQ(messages.Count(), 1u) << AllMessages();
}

TEST_F(SerialTransmitterTest, CloseWhileDataStreamsReturns) {
    ASSERT_GE(Open(), 0);
    // The writer never blocks on a full pty, so that it always sees the stop request.
    ASSERT_EQ(fcntl(pty.Master(), F_SETFL, fcntl(pty.Master(), F_GETFL) | O_NONBLOCK), 0);
    std::atomic<bool> stop{false};
    std::atomic<int> frames{0};
    std::thread writer([&] {
        uint8_t value = 2;
        while (!stop.load()) {
            const uint8_t frame[] = {1, 3, value, value, value};
            const ssize_t n = ::write(pty.Master(), frame, sizeof frame);
            if (n < 0 && errno != EAGAIN && errno != EINTR) break;
            if (n < 0) {
                std::this_thread::sleep_for(std::chrono::microseconds(200));
                continue;
            }
            value = value == 254 ? 2 : static_cast<uint8_t>(value + 1);
            ++frames;
        }
    });
    ASSERT_TRUE(WaitFor([&] { return frames.load() > 200 && TransmitterChannelCount.load() == 3; }));
    EXPECT_EQ(CloseSerialPort(), 1);
    EXPECT_FALSE(SerialReaderRunning());
    EXPECT_EQ(SerialConnected.load(), 0);
    stop = true;
    writer.join();
}

TEST_F(SerialTransmitterTest, PortNamesThatOpenNothing) {
    SerialDefaults();
    for (const char* name : {"none", "Microphone"}) {
        InterfacePortName = name;
        ReopenTransmitterPort();
        EXPECT_EQ(SerialConnected.load(), 0) << name;
    }
    EXPECT_EQ(messages.Count(), 0u) << AllMessages();
    EXPECT_EQ(CloseSerialPort(), 0);

    // A port that does not exist is reported, naming the port and where to change it, and
    // the program runs without it.
    InterfacePortName = "/dev/volantis-no-such-port";
    ReopenTransmitterPort();
    EXPECT_EQ(SerialConnected.load(), 0);
    ASSERT_EQ(messages.Count(), 1u);
    EXPECT_EQ(messages.Messages()[0].text.rfind("/dev/volantis-no-such-port: No such file or directory\n", 0), 0u)
        << messages.Messages()[0].text;
    EXPECT_NE(messages.Messages()[0].text.find("File > Interface..."), std::string::npos);

    // A name that is neither a COM name nor a path names no device.
    messages.Clear();
    InterfacePortName = "ttyUSB0";
    EXPECT_EQ(OpenSerialPort(), -1);
    EXPECT_EQ(CountMessages("ttyUSB0: not a serial port name"), 1u);
}

TEST_F(SerialTransmitterTest, ReportsAreShownOnlyOnceTheDefaultsRan) {
    InterfacePortName = "/dev/volantis-no-such-port";
    EXPECT_EQ(OpenSerialPort(), -1);
    EXPECT_EQ(messages.Count(), 0u);  // to the debug output only
    EXPECT_TRUE(SerialDefaults());
    EXPECT_EQ(ErrorBoxesEnabled.load(), 1);
    EXPECT_EQ(OpenSerialPort(), -1);
    EXPECT_EQ(messages.Count(), 1u);
}

TEST_F(SerialTransmitterTest, OpenFailuresNameThePortItsDeviceAndWhereToChangeIt) {
    const std::string missing = PortOpenFailureMessage("COM2", ENOENT);
    EXPECT_EQ(missing.rfind("COM2 (/dev/ttyS1): No such file or directory\n", 0), 0u) << missing;
    EXPECT_NE(missing.find("File > Interface..."), std::string::npos);
    EXPECT_EQ(missing.find("dialout"), std::string::npos);
    const std::string denied = PortOpenFailureMessage("COM1", EACCES);
    EXPECT_EQ(denied.rfind("COM1 (/dev/ttyS0): Permission denied\n", 0), 0u) << denied;
    EXPECT_NE(denied.find("\"dialout\""), std::string::npos);
    const std::string usb = PortOpenFailureMessage("/dev/ttyUSB0", ENOENT);
    EXPECT_EQ(usb.rfind("/dev/ttyUSB0: No such file or directory\n", 0), 0u) << usb;
}

// A device that is not a terminal: its settings fail (reported, the open goes on) and
// its end of file ends the reader after one report instead of spinning.
TEST_F(SerialTransmitterTest, DeviceThatIsNotATerminal) {
    InterfacePortName = "/dev/null";
    ASSERT_GE(Open(), 0);
    ASSERT_TRUE(WaitFor([] { return !SerialReaderRunning(); }));
    for (const char* context : {"GetCommTimeouts.", "GetCommState.", "SetCommTimeouts.",
                                "EscapeCommFunction (SETDTR).", "ReadFile in ReaderAndStatusProc."})
        EXPECT_EQ(CountMessages(context), 1u) << context << " in " << AllMessages();
    EXPECT_EQ(CloseSerialPort(), 1);
}

TEST_F(SerialTransmitterTest, CloseWithNoPortOpenDoesNothing) {
    SerialDefaults();
    EXPECT_EQ(CloseSerialPort(), 0);
    EXPECT_EQ(StopReaderThread(0), 0);
    EXPECT_EQ(messages.Count(), 0u);
}

}  // namespace
