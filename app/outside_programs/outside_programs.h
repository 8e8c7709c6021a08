#pragma once
// The programs the commands start beside the simulator: the help page and web pages in the
// desktop's browser, the author's mail in the desktop's mail program, the source editor
// of the SourceEditor setting, and the model designer "formwerk" of the program folder.
// Every failure to start shows a message box under the command's title and returns false;
// the flight goes on.

#include <string>

constexpr char kProductWebAddress[] = "https://volantis.example.org/";
// The help page in the program folder.
constexpr char kHelpPageName[] = "help.html";
// The model designer in the program folder, started with "/L".
constexpr char kDesignerName[] = "formwerk";
// The SourceEditor setting that means the desktop's own editor for the file.
constexpr char kDefaultSourceEditor[] = "notepad";

// The help page of the program folder, in the desktop's browser.
bool OpenHelpPage();

// A web address (http and https only; anything else is refused with a message).
bool OpenWebPage(const std::string& address);

// A mail to the address in the desktop's mail program.
bool WriteMail(const std::string& address);

// The editor of the setting (words as a shell splits them, started without a shell) on
// the file, appended as the last argument ("" adds none). "notepad" (the default) hands
// the file to the desktop's editor for it.
bool StartSourceEditor(const std::string& editorSetting, const std::string& file);

// "Edit Model Source": the source editor on the aircraft file last chosen from the session's
// aircraft list (chosenFile; nullptr while no session has made that list). With no aircraft
// chosen a message says why and nothing is started. True when the editor was started.
bool EditAircraftSource(const std::string& editorSetting, const std::string* chosenFile);

// The designer's path, and whether it is there as an executable file.
std::string DesignerPath();
bool DesignerPresent();
// DesignerPresent, with a message when it is not.
bool FindDesigner();
// The designer with "/L"; false when it cannot start.
bool StartDesigner();

// The desktop's programs that ended with a failure since the last call, each in a message
// (called once a frame).
void ReportFailedDesktopPrograms();
