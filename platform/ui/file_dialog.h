#pragma once
// The one file dialog of the program, for opening and saving: a folder listing filtered by
// name patterns (case ignored), a name field, must-exist checks and the question before a
// file is replaced. Paths are file-system names with "/".

#include "platform/ui/dialog.h"
#include "platform/ui/file_filter.h"

#include <optional>
#include <string>
#include <vector>

class UiShell;

struct FileDialogOptions {
    enum class Mode { Open, Save };
    Mode mode = Mode::Open;
    std::string title;                // "Open" or "Save As" when empty
    std::vector<FileFilter> filters;  // none: every file
    size_t filterIndex = 0;
    std::string initialFolder;        // "" is the current folder
    std::string initialName;
    bool pathMustExist = true;        // the chosen file's folder must exist
    bool fileMustExist = false;       // the chosen file must exist (open)
    bool overwritePrompt = false;     // ask before an existing file is replaced (save)
    std::string defaultExtension;     // added to a name without an extension ("" none)
};

// What a chosen path still needs before it is taken.
enum class FileChoice { Accept, MissingFile, MissingFolder, ConfirmOverwrite };

// Checks a chosen path against the options. An existing file is found with any case of
// its name; resolvedPath receives its spelling on disk (or the path with the default
// extension added).
FileChoice CheckFileChoice(const std::string& path, const FileDialogOptions& options, std::string& resolvedPath);

// Shows the file dialog and returns the chosen path, none when cancelled. Scripted answers
// (kind "file") give the path in their field "path", relative to the initial folder unless
// absolute; a missing file or the replace question then need answers of their own.
std::optional<std::string> ShowFileDialog(UiShell& ui, const FileDialogOptions& options);

class FileDialog final : public Dialog {
public:
    explicit FileDialog(FileDialogOptions options);

    std::string Title() const override;
    std::string_view Kind() const override { return "file"; }
    int Draw() override;
    int Answer(const ScriptedAnswer& answer) override;

    // The path chosen when the dialog ended with DialogOk.
    const std::string& ChosenPath() const { return chosen_; }
    const std::string& Folder() const { return folder_; }

    struct Entry {
        std::string name;
        bool folder = false;
    };
    // The current folder's sub-folders and the files that pass the filter, sorted.
    const std::vector<Entry>& Entries() const { return entries_; }
    void ChangeFolder(const std::string& folder);

private:
    void Refresh();
    std::string PathOf(const std::string& name) const;
    int TakeName();

    FileDialogOptions options_;
    std::string folder_;
    std::string name_;
    std::string chosen_;
    std::vector<Entry> entries_;
    int selected_ = -1;
};
