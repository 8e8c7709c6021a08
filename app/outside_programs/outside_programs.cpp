/*
 * Starts the programs outside the simulator: the desktop's browser, mail program and editor, a
 * configured source editor and the model designer. Each request is checked first, then handed to
 * the desktop or to StartProgram, and a refusal or failed start is told in a message and returned
 * as false. True means only that the program was started; a desktop program that fails later is
 * reported by ReportFailedDesktopPrograms.
 */
#include "app/outside_programs/outside_programs.h"

#include "app/outside_programs/web_address.h"
#include "expr/globals.h"
#include "platform/system/command_words.h"
#include "platform/system/desktop_open.h"
#include "platform/system/messages.h"
#include "platform/system/program_launch.h"
#include "platform/system/text.h"

#include <filesystem>

#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char kHelpTitle[] = "Help";
constexpr char kWebTitle[] = "Web Page";
constexpr char kMailTitle[] = "Email Author";
constexpr char kEditorTitle[] = "Source Editor";
constexpr char kDesignerTitle[] = "Model Designer";

// The program folder as an absolute path, so that the desktop finds the help page
// whatever its current folder.
std::string AbsoluteProgramFile(const std::string& name) {
    std::error_code error;
    // With the current folder /opt/sim and the program folder ".", the joined path /opt/sim/./name
    // is normalized to /opt/sim/name. If the current folder cannot be determined, the path is
    // returned as it was.
    const std::filesystem::path path = std::filesystem::absolute(ProgramFolder + "/" + name, error);
    return error ? ProgramFolder + "/" + name : path.lexically_normal().string();
}

bool IsDefaultEditor(const std::string& program) {
    // Case does not matter, but the whole word must match: an editor given with its folder is
    // started as a program of its own.
    return EqualsNoCase(program, kDefaultSourceEditor) || EqualsNoCase(program, "notepad.exe");
}

bool IsExecutableFile(const std::string& path) {
    struct stat status {};
    // Folders often carry the execute bit too, so the file must also be a regular one. A symbolic
    // link is judged by its target.
    return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && access(path.c_str(), X_OK) == 0;
}

void CannotStart(const std::string& what, const std::string& reason, const char* title) {
    ShowMessageBox(what + " cannot be started: " + reason + ".", title);
}

}  // namespace

bool OpenHelpPage() {
    const std::string page = AbsoluteProgramFile(kHelpPageName);
    struct stat status {};
    if (stat(page.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
        ShowMessageBox("The help page was not found:\n" + page, kHelpTitle);
        return false;
    }
    std::string error;
    if (OpenWithDesktop(page, error)) return true;
    CannotStart("The desktop's browser (xdg-open)", error, kHelpTitle);
    return false;
}

bool OpenWebPage(const std::string& address) {
    // The desktop opener also accepts local files, so the address is checked before it is handed
    // over.
    if (!IsWebAddress(address)) {
        ShowMessageBox("Only web addresses beginning with http:// or https:// are opened:\n" + address, kWebTitle);
        return false;
    }
    std::string error;
    if (OpenWithDesktop(address, error)) return true;
    CannotStart("The desktop's browser (xdg-open)", error, kWebTitle);
    return false;
}

bool WriteMail(const std::string& address) {
    if (!IsSafeMailAddress(address)) {
        ShowMessageBox("This is not a mail address that can be written to:\n" + address, kMailTitle);
        return false;
    }
    std::string error;
    if (WriteMailWithDesktop(address, error)) return true;
    CannotStart("The desktop's mail program (xdg-email)", error, kMailTitle);
    return false;
}

bool EditAircraftSource(const std::string& editorSetting, const std::string* chosenFile) {
    // A null pointer means that no session has been joined, an empty name that a session exists
    // but nothing was chosen; each gets its own message.
    if (!chosenFile) {
        ShowMessageBox("There is no aircraft to edit: Edit Model Source edits the aircraft last chosen from a "
                       "session's aircraft list, and no session has been joined.",
                       kEditorTitle);
        return false;
    }
    if (chosenFile->empty()) {
        ShowMessageBox("There is no aircraft to edit: Edit Model Source edits the aircraft last chosen from the "
                       "session's aircraft list (Model menu), and none has been chosen yet.",
                       kEditorTitle);
        return false;
    }
    return StartSourceEditor(editorSetting, *chosenFile);
}

bool StartSourceEditor(const std::string& editorSetting, const std::string& file) {
    std::vector<std::string> words;
    std::string error;
    // The setting may hold options: "myeditor --wait" becomes two words, and the file is added
    // later as a word of its own, so spaces in its name do not split it.
    if (!SplitCommandWords(editorSetting, words, error)) {
        ShowMessageBox("The SourceEditor setting \"" + editorSetting + "\" cannot be read: " + error + ".", kEditorTitle);
        return false;
    }
    if (words.empty()) {
        ShowMessageBox("No source editor is set (SourceEditor in VL.INI).", kEditorTitle);
        return false;
    }
    // A file name never reads as an option of the editor.
    const std::string argument = !file.empty() && file[0] == '-' ? "./" + file : file;
    if (IsDefaultEditor(words[0])) {
        // The desktop needs a file to open, while an editor named in the setting can be started
        // without one.
        if (argument.empty()) {
            ShowMessageBox("No aircraft file has been chosen to edit.", kEditorTitle);
            return false;
        }
        if (OpenWithDesktop(argument, error)) return true;
        CannotStart("The desktop's editor (xdg-open)", error, kEditorTitle);
        return false;
    }
    if (!argument.empty()) words.push_back(argument);
    if (StartProgram(words, error)) return true;
    CannotStart("The source editor \"" + words[0] + "\"", error, kEditorTitle);
    return false;
}

std::string DesignerPath() { return ProgramFolder + "/" + kDesignerName; }

bool DesignerPresent() { return IsExecutableFile(DesignerPath()); }

// StartDesigner does not look for the file itself, so call this first to have a missing designer
// explained.
bool FindDesigner() {
    if (DesignerPresent()) return true;
    ShowMessageBox("The model designer \"" + std::string(kDesignerName) + "\" was not found in the program folder:\n" +
                       DesignerPath() + "\nThe simulator keeps running.",
                   kDesignerTitle);
    return false;
}

bool StartDesigner() {
    std::string error;
    if (StartProgram({DesignerPath(), "/L"}, error)) return true;
    CannotStart("The model designer \"" + DesignerPath() + "\"", error, kDesignerTitle);
    return false;
}

void ReportFailedDesktopPrograms() {
    for (const FailedProgram& failed : TakeFailedPrograms()) {
        // The message needs the program's name and what it was to open, so a failure with fewer
        // than two words is passed over.
        if (failed.arguments.size() < 2) continue;
        const bool mail = failed.arguments[0] == "xdg-email";
        ShowMessageBox("The desktop could not open\n" + failed.arguments[1] + "\n(" + failed.arguments[0] +
                           " ended with status " + std::to_string(failed.status) + ").",
                       mail ? kMailTitle : "Volantis");
    }
}
