#include "platform/system/desktop_open.h"

#include "platform/system/program_launch.h"

bool OpenWithDesktop(const std::string& target, std::string& error) {
    return StartProgram({"xdg-open", target}, error, true);
}

bool WriteMailWithDesktop(const std::string& address, std::string& error) {
    // As a "mailto:" link the argument never reads as an option of xdg-email.
    return StartProgram({"xdg-email", "mailto:" + address}, error, true);
}
