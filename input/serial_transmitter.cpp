/*
 * Runs the serial port's life cycle: opening applies the settings and starts a reader thread,
 * which waits for bytes and hands them to the frame decoder until it is asked to stop or the
 * device is gone. One shared state object holds the port, the thread and its flags. Closing must
 * stop the reader before the descriptor is closed, since the reader uses it throughout. An exit
 * flag together with a wake event ends the reader's wait early.
 */
#include "input/serial_transmitter.h"

#include "expr/error_report.h"
#include "input/transmitter_decoder.h"
#include "platform/serial/serial_port.h"
#include "platform/system/messages.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <span>
#include <system_error>
#include <thread>

std::string InterfacePortName;
std::atomic<int32_t> TransmitterChannelCount{0};
std::atomic<int32_t> SerialConnected{0};

namespace {

// The port settings and the port of the one transmitter interface.
struct SerialPortRecord {
    serial::LineSettings line;
    serial::ReadTimeouts readTimeouts;  // reads return at once with what is there
    serial::ReadTimeouts originalTimeouts;
    // Set only when the original timeouts could be read; otherwise closing has nothing to restore.
    bool haveOriginalTimeouts = false;
    int port = -1;
};

struct SerialState {
    SerialPortRecord settings;
    // Stays signalled until it is reset, so it is reset only after the reader has been joined.
    serial::WakeEvent readerExitEvent;

    std::thread reader;
    std::mutex readerMutex;
    std::condition_variable readerEnded;
    // The condition waited on with a time limit, which a plain join cannot offer.
    bool readerFinished = true;  // guarded by readerMutex
    std::atomic<bool> readerRunning{false};
    std::atomic<bool> exitRequested{false};
    // Set by the reader when the device is lost; tells the closing code to leave the device alone.
    std::atomic<bool> readFailed{false};

    SerialState() = default;
    SerialState(const SerialState&) = delete;
    SerialState& operator=(const SerialState&) = delete;

    // At program exit no reader may still run: ask it to end and wait for it.
    ~SerialState() {
        if (reader.joinable()) {
            exitRequested = true;
            readerExitEvent.Signal();
            reader.join();
        }
        serial::CloseDevice(settings.port);
    }
};

// Built on first use and destroyed at program exit, where the destructor ends a reader that is
// still there.
SerialState& State() {
    static SerialState state;
    return state;
}

// Reports a failure whose errno the caller kept.
void ReportError(int error, const std::string& context) {
    // ReportLastError takes the error from errno, so the kept value is put back first.
    errno = error;
    ReportLastError(context);
}

}  // namespace

void SerialGlobalsInit() {
    SetSerialPortCloser(&CloseSerialPort);
    auto& state = State();
    // A repeated call keeps the event that a running reader may be waiting on.
    if (state.readerExitEvent.Valid()) return;
    if (const int error = state.readerExitEvent.Create()) ReportError(error, "CreateEvent (Thread exit event)");
}

void SerialGlobalsCleanup() {
    CloseSerialPort();
    State().readerExitEvent.Close();
}

bool SerialDefaults() {
    // Must come before the reset below, which overwrites the descriptor that closing needs.
    if (SerialConnected.load() != 0) CloseSerialPort();
    auto& settings = State().settings;
    settings.line = serial::LineSettings{};
    settings.readTimeouts = serial::ReadTimeouts{0, 0};
    settings.port = -1;
    SerialConnected = 0;
    ErrorBoxesEnabled = 1;
    return true;
}

bool ApplyPortSettings() {
    auto& settings = State().settings;
    serial::LineStep failedStep = serial::LineStep::None;
    if (const int error = serial::ApplyLineSettings(settings.port, settings.line, failedStep))
        ReportError(error, failedStep == serial::LineStep::Read ? "GetCommState" : "SetCommState");
    if (const int error = serial::SetReadTimeouts(settings.port, settings.readTimeouts))
        ReportError(error, "SetCommTimeouts");
    return true;
}

// Three forms: a name without a device, a name that maps to a different device (both are shown),
// and a name that is itself the device path, which is not repeated.
std::string PortOpenFailureMessage(const std::string& portName, int error) {
    const std::string device = serial::DevicePathForPortName(portName);
    std::string what;
    SystemErrorText(error, what);
    std::string message = portName;
    if (device.empty())
        message += ": not a serial port name (COM1, COM2, ... or a device path)";
    else if (device != portName)
        message += " (" + device + "): " + what;
    else
        message += ": " + what;
    // Serial devices belong to the group "dialout".
    if (error == EACCES && !device.empty())
        message += "\nTo use serial ports, join the \"dialout\" group: sudo usermod -a -G dialout $USER, then log "
                   "in again.";
    message += "\nVolantis runs without transmitter input. Choose the port, or \"none\", with File > Interface...";
    return message;
}

int OpenSerialPort() {
    // There is one port record and one reader, so an open port is closed before another takes its
    // place.
    if (SerialConnected.load() != 0) CloseSerialPort();
    SetSerialPortCloser(&CloseSerialPort);
    auto& state = State();
    auto& settings = state.settings;

    // Without its exit event a reader could never be stopped: no port then.
    if (!state.readerExitEvent.Valid()) {
        if (const int error = state.readerExitEvent.Create()) {
            ReportError(error, "CreateEvent (Thread exit event)");
            return -1;
        }
    }

    const int port = serial::OpenDevice(serial::DevicePathForPortName(InterfacePortName));
    if (port < 0) {
        // errno is read here, before any other call can change the reason OpenDevice left.
        const std::string message = PortOpenFailureMessage(InterfacePortName, errno);
        DebugOutput(message);
        if (ErrorBoxesEnabled.load() != 0) ShowMessageBox(message, "Interface Port");
        return -1;
    }
    settings.port = port;

    // Must be read before ApplyPortSettings overwrites them; closing puts them back.
    const int timeoutsError = serial::GetReadTimeouts(port, settings.originalTimeouts);
    settings.haveOriginalTimeouts = timeoutsError == 0;
    if (timeoutsError != 0) ReportError(timeoutsError, "GetCommTimeouts");

    ApplyPortSettings();
    // The kernel keeps its own input and output buffers: there are no queue sizes to set.

    if (const int error = serial::SetDtr(port, true)) ReportError(error, "EscapeCommFunction (SETDTR)");

    if (!StartReaderThread()) {
        // Closing the device may change errno, so the thread's error is kept for the fatal report.
        const int error = errno;
        serial::CloseDevice(port);
        settings.port = -1;
        errno = error;
        FatalLastErrorCleanup("CreateThread(Reader/Status)");
    }
    // Set only once the reader runs, because CloseSerialPort does nothing while this is 0.
    SerialConnected = 1;
    return port;
}

// The flags are set before the thread is created; set afterwards, they could overwrite what a
// quickly ending reader has already written.
bool StartReaderThread() {
    auto& state = State();
    {
        std::lock_guard lock(state.readerMutex);
        state.readerFinished = false;
    }
    state.exitRequested = false;
    state.readFailed = false;
    state.readerRunning = true;
    try {
        state.reader = std::thread([&state] {
            ReaderAndStatusProc();
            state.readerRunning = false;
            // Taking the mutex for the change keeps the notification from falling between the
            // waiter's check and its sleep.
            std::lock_guard lock(state.readerMutex);
            state.readerFinished = true;
            state.readerEnded.notify_all();
        });
    } catch (const std::system_error& failure) {
        // No thread came into being, so the flags go back to the idle state, or a reader would
        // seem to be running.
        state.readerRunning = false;
        {
            std::lock_guard lock(state.readerMutex);
            state.readerFinished = true;
        }
        errno = failure.code().value();
        return false;
    }
    return true;
}

int StopReaderThread(int timeoutMs) {
    auto& state = State();
    // A reader that ended by itself after a failed read is still joinable, so it passes through
    // here and is joined below.
    if (!state.reader.joinable()) return 0;
    // The flag comes before the signal, so a reader that is busy decoding sees it at its next loop
    // test and a waiting one is woken.
    state.exitRequested = true;
    state.readerExitEvent.Signal();

    // Closing from the reader itself (a fatal report on that thread): nothing to wait for.
    if (state.reader.get_id() == std::this_thread::get_id()) {
        state.reader.detach();
        return 0;
    }

    bool ended = false;
    {
        std::unique_lock lock(state.readerMutex);
        // The predicate makes the wait return at once when the reader has already finished and
        // ignores spurious wake-ups.
        ended = state.readerEnded.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                           [&state] { return state.readerFinished; });
    }
    if (!ended) {
        DebugOutput("Reader/Status Thread didn't exit.\n\r");
        errno = ETIMEDOUT;
        return ETIMEDOUT;
    }
    // The reader has set its finished flag by now, so the join only waits for the thread's last
    // steps.
    state.reader.join();
    // Ready for the next reader.
    state.readerExitEvent.Reset();
    state.exitRequested = false;
    return 0;
}

int CloseSerialPort() {
    // The exchange lets just one caller do the closing. A fatal report raised below can call this
    // function again as the port closer; it then finds 0 and returns.
    if (SerialConnected.exchange(0) == 0) return 0;
    auto& state = State();
    auto& settings = state.settings;

    if (StopReaderThread(kSerialCloseTimeoutMs) != 0) FatalLastError("Error closing port.");

    // After a failed read the device is gone; that failure has been reported once, so
    // the steps that need the device are left out.
    if (!state.readFailed.load()) {
        if (const int error = serial::SetDtr(settings.port, false))
            ReportError(error, "EscapeCommFunction(CLRDTR)");
        if (settings.haveOriginalTimeouts) {
            if (const int error = serial::SetReadTimeouts(settings.port, settings.originalTimeouts))
                ReportError(error, "SetCommTimeouts (Restoration to original)");
        }
        // Drops what is still queued in the device before it is closed.
        if (const int error = serial::PurgeDevice(settings.port)) ReportError(error, "PurgeComm");
    }
    serial::CloseDevice(settings.port);
    settings.port = -1;
    return 1;
}

int ReaderAndStatusProc() {
    auto& state = State();
    // One copy is enough, since the port stays the same until this reader has been stopped.
    const int port = state.settings.port;
    TransmitterFrameDecoder decoder;
    uint8_t buffer[kSerialReadChunk];
    bool waitFailureReported = false;

    while (!state.exitRequested.load()) {
        const serial::WaitOutcome outcome = serial::WaitForDeviceOrWake(port, state.readerExitEvent, kSerialWaitMs);
        if (outcome == serial::WaitOutcome::Woken) break;
        if (outcome == serial::WaitOutcome::TimedOut) continue;
        if (outcome == serial::WaitOutcome::Failed) {
            // Reported once per run of failures; a short pause keeps a lasting failure
            // from spinning.
            if (!waitFailureReported) ReportLastError("WaitForMultipleObjects(Reader & Status handles)");
            waitFailureReported = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        waitFailureReported = false;

        const serial::ReadResult read = serial::ReadAvailable(port, buffer, sizeof buffer);
        // Data is decoded before a hang-up is considered, so bytes still queued when the device
        // goes away are not lost.
        if (read.count > 0) {
            decoder.Decode(std::span<const uint8_t>(buffer, read.count));
            continue;
        }
        // An empty read without error, end or hang-up is no failure, and the loop simply waits
        // again.
        if (read.error != 0 || read.ended || outcome == serial::WaitOutcome::HungUp) {
            // The device is gone (hang-up, EIO): report it once and end; the flight goes on.
            state.readFailed = true;
            // An end of data or a hang-up carries no error number of its own, so EIO stands in for
            // it.
            ReportError(read.error != 0 ? read.error : EIO, "ReadFile in ReaderAndStatusProc");
            break;
        }
    }
    return 1;
}

bool SerialReaderRunning() { return State().readerRunning.load(); }

void ReopenTransmitterPort() {
    if (InterfacePortName == "none" || InterfacePortName == "Microphone") {
        CloseSerialPort();
        return;
    }
    CloseSerialPort();
    // Resets the line settings and port before each opening, so nothing carries over from the
    // previous port.
    SerialDefaults();
    OpenSerialPort();
}
