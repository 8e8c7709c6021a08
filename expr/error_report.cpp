/*
 * Turns errno into a report, sends it to the debug output and optionally a message box, and can
 * then end the process. The reporting functions build on each other: both fatal variants call
 * ReportLastError, which formats through FormatErrorReport.
 */
#include "expr/error_report.h"

#include "platform/system/messages.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

std::atomic<int32_t> ErrorBoxesEnabled{0};

namespace {

int NoPortToClose() { return 0; }

std::atomic<int (*)()> serialPortCloser{&NoPortToClose};

constexpr size_t kReportLimit = 1024;

}  // namespace

int SystemErrorText(int code, std::string& text) {
    char buffer[256];
    // The GNU strerror_r returns the text, which may or may not live in the buffer.
    const char* message = strerror_r(code, buffer, sizeof buffer);
    text = message ? message : "";
    return text.empty() ? 1 : static_cast<int>(text.size());
}

std::string FormatErrorReport(int code, const std::string& context) {
    std::string description;
    SystemErrorText(code, description);
    std::string report = "Error ";
    report.append(std::to_string(code)).append(": ").append(context).append(".\n\r");
    report.append(description).append("\r\n");
    // The cut takes the end, so a long context costs the system text first.
    if (report.size() > kReportLimit) report.resize(kReportLimit);
    return report;
}

void ReportLastError(const std::string& context) {
    // Read before anything else, since later calls may overwrite errno.
    const int code = errno;
    try {
        std::string report = FormatErrorReport(code, context);
        DebugOutput(report);
        if (ErrorBoxesEnabled.load() != 0) ShowMessageBox(report, "Error");
    } catch (const std::bad_alloc&) {
        // Shown even with ErrorBoxesEnabled at 0.
        ShowMessageBox("Cannot properly report error.", "Fatal Error");
    }
}

void FatalLastError(const std::string& context) {
    ReportLastError(context);
    // _Exit runs no atexit handlers or static destructors.
    std::_Exit(EXIT_FAILURE);
}

void FatalLastErrorCleanup(const std::string& context) {
    ReportLastError(context);
    serialPortCloser.load()();
    std::_Exit(EXIT_FAILURE);
}

// Null brings back the do-nothing closer, so the stored pointer can be called unchecked.
void SetSerialPortCloser(int (*closer)()) { serialPortCloser = closer ? closer : &NoPortToClose; }
