#pragma once
// Hands a web address or a file to the desktop's program for it (xdg-open), and a mail
// address to the desktop's mail program (xdg-email), each started with an argument vector,
// never through a shell. Neither waits; a failure of the desktop's program is handed back
// later by TakeFailedPrograms (program_launch.h).

#include <string>

// xdg-open target. False with the reason when xdg-open cannot be started.
bool OpenWithDesktop(const std::string& target, std::string& error);

// xdg-email "mailto:" + address. False with the reason when xdg-email cannot be started.
bool WriteMailWithDesktop(const std::string& address, std::string& error);
