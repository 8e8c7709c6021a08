/*
 * Tells the user in a message box why a texture failed to load, at most once per located path
 * until the mutex-guarded set of paths is cleared.
 */
#include "scene/texture_report.h"

#include "expr/locator.h"
#include "platform/system/files.h"
#include "platform/system/messages.h"

#include <mutex>
#include <set>

namespace {

std::mutex reportedMutex;
std::set<std::string> reported;

}  // namespace

bool ReportTextureNotLoaded(const std::string& kind, const std::string& name, const std::string& referenceFile,
                            const std::string& located) {
    {
        // The inner scope frees the lock before the message box is shown, so other threads can
        // report meanwhile.
        std::lock_guard lock(reportedMutex);
        if (!reported.insert(located).second) return false;
    }
    std::string text;
    if (FileOpens(located)) {
        text = kind + " " + name + " cannot be read: " + located + " is damaged or not a picture";
    } else {
        text = NotFoundInSearchFolders(kind, name, referenceFile);
    }
    ShowMessageBox(text, "Model Definition Error");
    return true;
}

void ForgetReportedTextures() {
    std::lock_guard lock(reportedMutex);
    reported.clear();
}
