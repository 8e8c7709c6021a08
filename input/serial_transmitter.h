#pragma once
// The serial transmitter interface: the port named by InterfacePortName is opened in raw
// mode (9600 baud, 8N1) and a reader thread decodes its byte stream into
// TransmitterChannels. Open, close and the port settings run on the main thread; the
// reader only writes the channel table and the channel count.
//
// Callers: set-up calls SerialGlobalsInit once, then ReopenTransmitterPort (or, by hand,
// CloseSerialPort, SerialDefaults, OpenSerialPort); the interface port command does the
// same after its dialog; shutdown calls CloseSerialPort, then SerialGlobalsCleanup.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

// The port: "COM1".."COM4" (/dev/ttyS0..3), a device path such as "/dev/ttyUSB0", or
// "none" / "Microphone" when no serial port is used. Holds at most 31 characters.
constexpr size_t kInterfacePortNameLimit = 31;
extern std::string InterfacePortName;

// Channel count of the last frame header received; 0 at program start, kept when the
// port is closed and opened again.
extern std::atomic<int32_t> TransmitterChannelCount;

// Non-zero while a port is open (its reader started). Cleared first by CloseSerialPort.
extern std::atomic<int32_t> SerialConnected;

// Bytes asked for by each read of the reader thread.
constexpr size_t kSerialReadChunk = 11;
// How long the reader waits for data before it looks again (it also wakes on the exit
// request at once).
constexpr int kSerialWaitMs = 500;
// How long CloseSerialPort waits for the reader before it gives up (fatal).
constexpr int kSerialCloseTimeoutMs = 20000;

// Creates the reader's exit event and installs CloseSerialPort as the port closer of the
// fatal error reports. A failure is reported ("CreateEvent (Thread exit event)"); the
// ports then refuse to open until the event can be made.
void SerialGlobalsInit();
// Closes the exit event (after closing the port if one is still open).
void SerialGlobalsCleanup();

// Default port settings (9600 8N1, DTR on, no flow control, reads return what is there),
// no port, not connected; from now on reports are also shown in message boxes
// (ErrorBoxesEnabled = 1). Returns true.
bool SerialDefaults();

// Writes the port settings to the open port. Failures are reported ("GetCommState",
// "SetCommState", "SetCommTimeouts") and the next step goes on. Returns true.
bool ApplyPortSettings();

// Opens InterfacePortName and starts the reader. Returns the port's descriptor, or -1
// when the port cannot be opened (reported with PortOpenFailureMessage). A reader that cannot be
// started is fatal ("CreateThread(Reader/Status)").
int OpenSerialPort();

// The report of a port that cannot be opened: the port, its device and the system's
// reason ("COM2 (/dev/ttyS1): No such file or directory"), a hint on the "dialout" group
// when access was denied (EACCES), and where the port is changed (File > Interface...).
std::string PortOpenFailureMessage(const std::string& portName, int error);

// Starts ReaderAndStatusProc on a thread of its own; false (errno set) on failure.
bool StartReaderThread();

// Asks the reader to end and waits up to timeoutMs for it. Returns 0 when it has ended
// (or none runs), else ETIMEDOUT (with the debug line "Reader/Status Thread didn't exit.").
int StopReaderThread(int timeoutMs);

// Stops the reader and closes the port: 0 when no port was open, else 1. A reader that
// does not end within kSerialCloseTimeoutMs is fatal ("Error closing port.").
int CloseSerialPort();

// The reader thread's function; returns 1 when it ends: on the exit request, or after a
// failed read (the device is gone: hang-up, EIO), which is reported once
// ("ReadFile in ReaderAndStatusProc"); the program runs on without transmitter input.
int ReaderAndStatusProc();

// True while the reader thread runs (false once it ended after a failed read).
bool SerialReaderRunning();

// The callers' sequence for the current InterfacePortName: "none" and "Microphone" only
// close the serial port; any other name closes it, resets the settings and opens it.
void ReopenTransmitterPort();
