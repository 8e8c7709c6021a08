#pragma once
// Reports of failed system calls (the serial transmitter code is their user). A report
// reads "Error <errno>: <context>.\n\r<system text>\r\n"; it goes to the debug output
// and, once ErrorBoxesEnabled is set, to a message box. The fatal variants end the
// process with a non-zero status after the report.

#include <atomic>
#include <cstdint>
#include <string>

// Non-zero adds a message box to each report. Set by the serial port's default settings.
extern std::atomic<int32_t> ErrorBoxesEnabled;

// The system's text for an error code; returns its length (1 for an empty text).
int SystemErrorText(int code, std::string& text);

// The report text for an error code and a context (at most 1024 characters).
std::string FormatErrorReport(int code, const std::string& context);

// Reports errno as it is on entry. Callable from any thread.
void ReportLastError(const std::string& context);

[[noreturn]] void FatalLastError(const std::string& context);

// Reports, closes the transmitter port, then ends the process.
[[noreturn]] void FatalLastErrorCleanup(const std::string& context);

// The port-closing call of FatalLastErrorCleanup. Until the serial transmitter code
// installs its own, closing the port does nothing and returns 0.
void SetSerialPortCloser(int (*closer)());
