/*
 * Runs one session of the configuration tool and turns what happened into an exit status. The form
 * is filled from its files and the optional script is read before a window is opened, so a bad
 * script ends the run early. The dialog then works on the form and may leave a picture of itself
 * behind, and the window is gone before the script's log is judged.
 */
#include "servercfg/config_tool.h"

#include "platform/system/files.h"
#include "platform/system/messages.h"
#include "platform/ui/dialog_script.h"
#include "platform/ui/ui_shell.h"
#include "platform/window/screenshot.h"
#include "platform/window/video.h"
#include "platform/window/window.h"
#include "servercfg/server_config_dialog.h"
#include "servercfg/server_config_form.h"

#include <filesystem>
#include <system_error>

namespace {

constexpr size_t kScriptByteLimit = 16u << 20;

// The folder is returned as given when it cannot be made absolute. Normalizing works on the text
// alone: from /srv, "a/../b" becomes "/srv/b".
std::string AbsoluteFolder(const std::string& folder) {
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(folder, error);
    return error ? folder : absolute.lexically_normal().string();
}

bool LoadScript(const std::string& path, DialogScript& script) {
    std::string text, error;
    if (!ReadWholeFile(path, text, kScriptByteLimit)) {
        DebugOutput("The script " + path + " cannot be read.");
        return false;
    }
    if (!script.AddLines(text, error)) {
        DebugOutput("Script " + path + ", " + error);
        return false;
    }
    return true;
}

// The dialogs a scripted run met, on the debug output; a dialog without an answer fails
// the run.
int FinishScript(const DialogScript& script, int status) {
    bool unanswered = false;
    for (const DialogScript::Record& record : script.Log()) {
        DebugOutput("script: " + record.kind + " \"" + record.title + "\"" + (record.answered ? "" : " UNANSWERED") +
                    (record.text.empty() ? "" : ": " + record.text));
        unanswered = unanswered || !record.answered;
    }
    // An earlier failure keeps its own status; a missing answer replaces only a normal one.
    return unanswered && status == ToolExitNormal ? ToolExitUnanswered : status;
}

int WriteScreenshot(const std::string& path, const RgbaImage& picture) {
    // This preset reason is reported when the picture has no width, because && then skips
    // WritePng.
    std::string error = "the dialog was never drawn";
    if (picture.width > 0 && WritePng(path, picture, error)) return ToolExitNormal;
    DebugOutput("The screenshot " + path + " was not written: " + error);
    return ToolExitNoScreenshot;
}

// The video system, a window for the dialog and the user interface on it.
class DialogWindow {
public:
    // The order undoes Open: the interface leaves the window before the window goes, and the video
    // system is released last.
    ~DialogWindow() {
        ui_.Detach();
        window_.Destroy();
        if (video_) VideoSystem::Release();
    }

    bool Open(const std::string& title, std::string& error) {
        if (!VideoSystem::Acquire(error)) return false;
        // Set only after a successful Acquire, so that the destructor does not release what was
        // never acquired.
        video_ = true;
        WindowSettings settings;
        settings.title = title;
        settings.width = 620;
        settings.height = 500;
        settings.visible = false;
        settings.depthBits = 0;
        return window_.Create(settings, error) && ui_.Attach(window_, error);
    }

    UiShell& Ui() { return ui_; }

private:
    bool video_ = false;
    Window window_;
    UiShell ui_;
};

}  // namespace

int RunConfigTool(const ToolOptions& options) {
    ServerConfigForm form(UseProgramFolder(options.root.empty() ? ExecutableFolder() : AbsoluteFolder(options.root)));
    form.Load();

    DialogScript script;
    const bool scripted = !options.scriptPath.empty();
    if (scripted && !LoadScript(options.scriptPath, script)) return ToolExitBadOptions;

    int status = ToolExitNormal;
    {
        // The enclosing block ends the window's life before FinishScript runs.
        DialogWindow window;
        std::string error;
        if (!window.Open("Configure Skyfair Server", error)) {
            ShowMessageBox("The window of the dialog cannot be made: " + error, "Server Configuration");
            status = ToolExitNoWindow;
        } else {
            if (scripted) window.Ui().SetScript(&script);
            RgbaImage picture;
            RunServerConfigDialog(window.Ui(), form, options.screenshotPath.empty() ? nullptr : &picture);
            window.Ui().SetScript(nullptr);
            // Save and Cancel both leave the status normal; here only a failed screenshot changes
            // it.
            if (!options.screenshotPath.empty()) status = WriteScreenshot(options.screenshotPath, picture);
        }
    }
    return scripted ? FinishScript(script, status) : status;
}
