/*
 * Lets the user or a script pick a file and checks the pick before it is returned. ShowFileDialog
 * runs one FileDialog until CheckFileChoice accepts its path, a replacement is confirmed, or the
 * dialog ends with a result other than DialogOk. Inside the dialog, Draw (through TakeName) and
 * Answer set chosen_, which has a meaning only after DialogOk. The folder and the filter index
 * decide what Refresh puts in entries_, so a change of either must be followed by a Refresh.
 */
#include "platform/ui/file_dialog.h"

#include "platform/system/files.h"
#include "platform/system/text.h"
#include "platform/ui/ui_shell.h"
#include "platform/ui/ui_text.h"

#include <imgui.h>

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string CurrentFolder() {
    std::error_code error;
    fs::path path = fs::current_path(error);
    return error ? std::string(".") : path.string();
}

// An error, such as a missing path, counts as not being a folder; the error code keeps it from
// throwing.
bool IsFolder(const std::string& path) {
    std::error_code error;
    return fs::is_directory(path, error);
}

std::string NameOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

FileChoice CheckFileChoice(const std::string& path, const FileDialogOptions& options, std::string& resolvedPath) {
    resolvedPath = path;
    std::string name = NameOf(path);
    // Only the last part of the path is searched for a dot: with the extension "txt", "/a.b/map"
    // becomes "/a.b/map.txt", while "/a.b/map.v2" stays as it is.
    if (!options.defaultExtension.empty() && !name.empty() && name.find('.') == std::string::npos)
        resolvedPath += "." + options.defaultExtension;
    // An existing file settles the choice first, so the folder and must-exist checks below only
    // see paths that were not found.
    if (std::optional<std::string> existing = FindReadableFile(resolvedPath)) {
        resolvedPath = *existing;
        if (options.mode == FileDialogOptions::Mode::Save && options.overwritePrompt) return FileChoice::ConfirmOverwrite;
        return FileChoice::Accept;
    }
    // The folder part keeps its "/" so that a file in the root has "/" as its folder.
    size_t slash = resolvedPath.rfind('/');
    // A path without "/" skips this check. The folder is tested before the file, so a missing
    // folder gives MissingFolder even when fileMustExist is set.
    if (options.pathMustExist && slash != std::string::npos &&
        !IsFolder(ResolvePathCase(std::string_view(resolvedPath).substr(0, slash + 1))))
        return FileChoice::MissingFolder;
    if (options.fileMustExist) return FileChoice::MissingFile;
    resolvedPath = ResolvePathCase(resolvedPath);
    return FileChoice::Accept;
}

std::optional<std::string> ShowFileDialog(UiShell& ui, const FileDialogOptions& options) {
    // One dialog serves all rounds, so its folder, name and filter are kept when a message sends
    // the user back. It works on a copy of the options; the checks below use the caller's.
    FileDialog dialog(options);
    for (;;) {
        if (ui.RunModal(dialog) != DialogOk) return std::nullopt;
        std::string resolved;
        std::string name = NameOf(dialog.ChosenPath());
        switch (CheckFileChoice(dialog.ChosenPath(), options, resolved)) {
            case FileChoice::Accept:
                return resolved;
            case FileChoice::MissingFile:
                ui.ShowMessage(name + "\nFile not found.\nPlease verify the correct file name was given.",
                               dialog.Title(), MessageBoxButtons::Ok, MessageBoxIcon::Warning);
                break;
            case FileChoice::MissingFolder:
                ui.ShowMessage(name + "\nPath does not exist.\nPlease verify the correct path was given.",
                               dialog.Title(), MessageBoxButtons::Ok, MessageBoxIcon::Warning);
                break;
            case FileChoice::ConfirmOverwrite:
                if (ui.ShowMessage(NameOf(resolved) + " already exists.\nDo you want to replace it?", "Confirm Save As",
                                   MessageBoxButtons::YesNo, MessageBoxIcon::Warning) == DialogYes)
                    return resolved;
                // Leaves the switch only; any answer but yes brings the file dialog up again.
                break;
        }
    }
}

FileDialog::FileDialog(FileDialogOptions options) : options_(std::move(options)) {
    name_ = options_.initialName;
    // Must come before ChangeFolder, whose Refresh indexes the filters with it.
    if (options_.filterIndex >= options_.filters.size()) options_.filterIndex = 0;
    ChangeFolder(options_.initialFolder.empty() ? CurrentFolder() : ToInternalPath(options_.initialFolder));
}

std::string FileDialog::Title() const {
    if (!options_.title.empty()) return options_.title;
    return options_.mode == FileDialogOptions::Mode::Save ? "Save As" : "Open";
}

void FileDialog::ChangeFolder(const std::string& folder) {
    // "/data//" is stored as "/data", but a lone "/" is kept as the root.
    folder_ = folder;
    while (folder_.size() > 1 && folder_.back() == '/') folder_.pop_back();
    selected_ = -1;
    Refresh();
}

void FileDialog::Refresh() {
    entries_.clear();
    std::error_code error;
    // A folder that cannot be opened leaves the list empty, and an error while stepping ends it
    // early; neither throws.
    fs::directory_iterator it(folder_.empty() ? "." : folder_, fs::directory_options::skip_permission_denied, error);
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
        std::string name = it->path().filename().string();
        if (name.empty() || name.front() == '.') continue;
        std::error_code typeError;
        bool folder = it->is_directory(typeError);
        if (!folder) {
            if (!it->is_regular_file(typeError)) continue;
            if (!options_.filters.empty() && !MatchesFilter(name, options_.filters[options_.filterIndex])) continue;
        }
        entries_.push_back({name, folder});
    }
    // Folders come first, then names without regard to case; the exact spelling breaks ties, so
    // "README" precedes "readme" whatever order the disk gives.
    std::sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
        if (a.folder != b.folder) return a.folder;
        std::string la = ToLowerAscii(a.name), lb = ToLowerAscii(b.name);
        return la != lb ? la < lb : a.name < b.name;
    });
}

// An absolute name replaces the folder. The root is a case of its own: "a" in "/" gives "/a" and
// not "//a".
std::string FileDialog::PathOf(const std::string& name) const {
    std::string internal = ToInternalPath(name);
    if (!internal.empty() && internal.front() == '/') return internal;
    if (folder_ == "/") return "/" + internal;
    return folder_ + "/" + internal;
}

int FileDialog::TakeName() {
    if (name_.empty()) return DialogOpen;
    std::string path = PathOf(name_);
    if (IsFolder(path)) {
        ChangeFolder(path);
        // Otherwise the next press would look for the same name inside the new folder.
        name_.clear();
        return DialogOpen;
    }
    // Existence is not checked here; CheckFileChoice does that after the dialog has ended.
    chosen_ = path;
    return DialogOk;
}

int FileDialog::Draw() {
    float em = ImGui::GetFontSize();
    if (ImGui::Button("Up") && folder_ != "/") {
        std::string parent = FolderOf(folder_);
        ChangeFolder(parent.empty() ? "/" : parent);
    }
    ImGui::SameLine();
    TextProgram(folder_);

    int result = DialogOpen;
    if (ImGui::BeginListBox("##files", ImVec2(em * 32.0f, em * 16.0f))) {
        for (size_t i = 0; i < entries_.size(); ++i) {
            const Entry& entry = entries_[i];
            std::string label = UiLabel(entry.folder ? entry.name + "/" : entry.name);
            ImGui::PushID(static_cast<int>(i));
            if (ImGui::Selectable(label.c_str(), selected_ == static_cast<int>(i), ImGuiSelectableFlags_AllowDoubleClick)) {
                selected_ = static_cast<int>(i);
                if (!entry.folder) name_ = entry.name;
                if (ImGui::IsMouseDoubleClicked(0)) {
                    if (entry.folder) {
                        std::string folder = PathOf(entry.name);
                        // ChangeFolder rebuilds entries_, so entry dangles afterwards: the path is
                        // copied first, the id is popped here because break skips the PopID below,
                        // and the loop ends.
                        ImGui::PopID();
                        ChangeFolder(folder);
                        break;
                    }
                    result = TakeName();
                }
            }
            ImGui::PopID();
        }
        ImGui::EndListBox();
    }
    ImGui::SetNextItemWidth(em * 24.0f);
    InputProgramText("File name", name_, 255);
    if (!options_.filters.empty()) {
        ImGui::SetNextItemWidth(em * 24.0f);
        const FileFilter& current = options_.filters[options_.filterIndex];
        std::string preview = UiLabel(current.description + " (" + current.patterns + ")");
        if (ImGui::BeginCombo("Files of type", preview.c_str())) {
            for (size_t i = 0; i < options_.filters.size(); ++i) {
                const FileFilter& filter = options_.filters[i];
                std::string label = UiLabel(filter.description + " (" + filter.patterns + ")");
                ImGui::PushID(static_cast<int>(i));
                if (ImGui::Selectable(label.c_str(), i == options_.filterIndex)) {
                    options_.filterIndex = i;
                    Refresh();
                }
                ImGui::PopID();
            }
            ImGui::EndCombo();
        }
    }
    const char* okLabel = options_.mode == FileDialogOptions::Mode::Save ? "Save" : "Open";
    // Enter counts only if no widget is active once those above have run; the false argument
    // ignores key repeat.
    bool enter = !ImGui::IsAnyItemActive() && ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter), false);
    if (ImGui::Button(okLabel, ImVec2(em * 6.0f, 0)) || enter) result = TakeName();
    ImGui::SameLine();
    // Tested last, so cancelling wins over an OK in the same frame.
    if (ImGui::Button("Cancel", ImVec2(em * 6.0f, 0)) || ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false))
        result = DialogCancel;
    return result;
}

int FileDialog::Answer(const ScriptedAnswer& answer) {
    if (answer.result != DialogOk) return answer.result;
    const std::string* path = answer.Field("path");
    // An ok without a path has nothing to return and becomes a cancel.
    if (!path || path->empty()) return DialogCancel;
    // Unlike TakeName, this takes a folder's path as the choice instead of opening it.
    chosen_ = PathOf(*path);
    return DialogOk;
}
