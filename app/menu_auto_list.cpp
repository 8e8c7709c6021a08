/*
 * Keeps most-recently-used lists of data files, turning each list file into entries and optional
 * menu items. The constructor reads the list file, or settles what replaces it, into a vector of
 * paths, gives each path an id and its descriptive data, and appends it to entries_, whose front
 * is the most recent. Choosing or adding a path goes through AddEntry, which takes a new id and
 * puts entry and item in front. The destructor writes the paths back in their current order unless
 * ResetRequested or keepFile_ says otherwise. Without a submenu the same steps run and only the
 * items are left out.
 */
#include "app/menu_auto_list.h"

#include "app/list_file.h"
#include "app/session_join/session_files.h"
#include "expr/globals.h"
#include "expr/locator.h"
#include "platform/system/files.h"
#include "platform/system/ini.h"
#include "platform/system/messages.h"

#include <cstdio>
#include <filesystem>
#include <iterator>
#include <vector>

// Replacing or resetting one of these pointers runs the old list's destructor, which writes its
// file. In an assignment from a newly made list the new one has read the file before the old one
// writes it, so call LeaveFileAsItIs on the old list first when its order must not replace newer
// contents.
std::unique_ptr<MenuAutoList> ScenesList;
std::unique_ptr<MenuAutoList> InterfacesList;
std::unique_ptr<MenuAutoList> ModelsList;

namespace {

constexpr const char* kListMessageTitle = "SpeedList";

// Values of the listed files' keys are kept to 62 characters.
constexpr size_t kEntryValueLimit = 62;

std::string ReadEntryKey(const std::string& file, const char* key, const char* defaultText) {
    std::string value = ReadProfileString(file, "Main", key, defaultText);
    if (value.size() > kEntryValueLimit) value.resize(kEntryValueLimit);
    return value;
}

// A thumbnail or hint file: the value when that file opens (a relative name in the
// program folder, where it is loaded from), else the listed file's folder followed by the
// value, else the bare fallback name.
std::string ResolveEntryFile(const std::string& value, const std::string& entryPath, const char* fallback) {
    // For the value "Thumb.bmp" listed by "planes/a/a.txt", the program folder's "Thumb.bmp" is
    // tried first, then "planes/a/Thumb.bmp" (also below the program folder), and then the
    // fallback is returned without a test. The result is a name, not a location: pass it to
    // EntryFileLocation to open it.
    if (!value.empty() && FileOpens(EntryFileLocation(value))) return value;
    size_t separator = entryPath.find_last_of("/\\");
    std::string candidate = (separator == std::string::npos ? std::string() : entryPath.substr(0, separator + 1)) + value;
    if (!candidate.empty() && FileOpens(EntryFileLocation(candidate))) return candidate;
    return fallback;
}

bool IsFolder(const std::string& path) {
    // With the error code a failed query counts as no folder instead of throwing out of the list's
    // constructor.
    std::error_code error;
    return std::filesystem::is_directory(ResolvePathCase(path), error);
}

}  // namespace

std::unique_ptr<MenuAutoList> MakeAloneAircraftList() {
    // The null menu and index -1 leave submenu_ null, so no separator or item is made; ids are
    // still given out from 42001.
    return std::make_unique<MenuAutoList>(nullptr, -1, 0, SessionAircraftListPath(), kModelsListBaseId, false);
}

std::string EntryFileLocation(const std::string& name) {
    // The name is converted before the test, so that IsAbsoluteName judges the internal form.
    const std::string path = ToInternalPath(name);
    return IsAbsoluteName(path) ? path : ProgramFolder + "/" + path;
}

// Every case of the switch leaves in paths the entries to use, possibly none, and sets keepFile_
// when the destructor must not touch the file. The base id also serves as the owner tag, so lists
// that share a menu need different base ids.
MenuAutoList::MenuAutoList(Menu* menu, int submenuIndex, int itemPosition, std::string listFilePath, int32_t baseId,
                           bool grayed)
    : listFilePath_(std::move(listFilePath)),
      baseId_(baseId),
      itemPosition_(itemPosition),
      submenuIndex_(submenuIndex),
      owner_(baseId) {
    if (menu && submenuIndex >= 0) submenu_ = menu->SubmenuAt(static_cast<size_t>(submenuIndex));
    if (submenu_) submenu_->InsertAt(static_cast<size_t>(itemPosition_), MenuItem::Separator(baseId_, owner_));
    // The separator holds the base id itself, so with base 41000 the first entry gets 41001.
    FirstId = nextId_ = baseId_ + 1;

    std::vector<std::string> paths;
    switch (ReadListFileChecked(listFilePath_, paths)) {
    case ListFileState::Read:
        break;
    case ListFileState::Missing:
    case ListFileState::Empty:
        // An empty file is what a first start on a full disk leaves: rebuilt like a missing one.
        RebuildFromDefault(paths);
        break;
    case ListFileState::Unreadable:
        KeepUnreadableFile(paths, "cannot be read (does it belong to another user?)");
        break;
    case ListFileState::NotAFile:
        KeepUnreadableFile(paths, IsFolder(listFilePath_) ? "is a folder, not a file" : "is not a regular file");
        break;
    case ListFileState::LinkLoop:
        KeepUnreadableFile(paths, "is a symbolic link that leads round in a loop, so it cannot be read");
        break;
    case ListFileState::TooLarge:
        ReplaceTooLargeFile(paths);
        break;
    case ListFileState::Truncated:
        // The paths read so far are used as they are; only the backup remains to be made.
        KeepWholeFile();
        break;
    }
    size_t position = static_cast<size_t>(itemPosition_) + 1;
    int32_t line = 0;
    for (const std::string& path : paths) {
        MenuEntry entry(path, TakeId());
        // This is the line in the list as it was read. It no longer matches the position once
        // entries move, so use ListIndexForId and not the position to find the original line.
        entry.listIndex = line++;
        ReadEntryData(entry);
        if (submenu_) submenu_->InsertAt(position++, MakeItem(entry, grayed));
        entries_.push_back(std::move(entry));
    }
}

MenuAutoList::~MenuAutoList() {
    // A reset request is tested first and so takes precedence over keepFile_.
    if (ResetRequested) {
        std::remove(listFilePath_.c_str());
        return;
    }
    if (keepFile_) return;  // a file that could not be backed up is not replaced
    std::vector<std::string> paths;
    for (const MenuEntry& entry : entries_) paths.push_back(entry.path);
    WriteListFile(listFilePath_, paths);  // a failure is not reported
}

void MenuAutoList::RebuildFromDefault(std::vector<std::string>& paths) {
    // Without a readable default list, paths is left empty and the list starts with no entries.
    if (!ReadDefaultPaths(paths)) return;
    if (WriteListFile(listFilePath_, paths)) {
        // The file is read back so that this run uses the entries as the new file gives them.
        ReadListFile(listFilePath_, paths);
        return;
    }
    // The list is used from its default all the same; the next start tries the file again.
    ShowMessageBox("The SpeedList file " + listFilePath_ +
                       " could not be written (is the disk full or the folder read-only?).\nThe list is taken from "
                       "its default list " + DefaultListPath(listFilePath_) + " for this run.",
                   kListMessageTitle);
}

bool MenuAutoList::ReadDefaultPaths(std::vector<std::string>& paths) const {
    paths.clear();
    std::vector<std::string> names;
    if (!ReadListFile(DefaultListPath(listFilePath_), names)) return false;
    // Names in the default list are located first; the entries hold the located paths, and these
    // are what is written to the list file.
    for (const std::string& name : names) paths.push_back(LocateDataFile(name, listFilePath_));
    return true;
}

void MenuAutoList::KeepUnreadableFile(std::vector<std::string>& paths, const std::string& why) {
    // This keeps the destructor from writing the default entries over the user's file. If the
    // default list cannot be read either, the run goes on with an empty list.
    keepFile_ = true;
    ReadDefaultPaths(paths);
    ShowMessageBox("The SpeedList file " + listFilePath_ + " " + why + ".\nIt is left as it was; the list is taken "
                       "from its default list " + DefaultListPath(listFilePath_) + " for this run and not saved.",
                   kListMessageTitle);
}

void MenuAutoList::ReplaceTooLargeFile(std::vector<std::string>& paths) {
    // Renaming needs the name under which the file was really found; the configured path is used
    // when the search finds none.
    const std::string found = FindReadableFile(listFilePath_).value_or(listFilePath_);
    const std::string backup = ListBackupPath(listFilePath_);
    if (std::rename(found.c_str(), backup.c_str()) != 0) {
        keepFile_ = true;
        ReadDefaultPaths(paths);
        ShowMessageBox("The SpeedList file " + listFilePath_ + " is larger than 16 MiB and was not read.\nIt could "
                           "not be kept as " + backup + ", so it is left as it was; the list is taken from its "
                           "default list for this run and not saved.",
                       kListMessageTitle);
        return;
    }
    ShowMessageBox("The SpeedList file " + listFilePath_ + " is larger than 16 MiB and was not read.\nIt was kept as " +
                       backup + " and the list was rebuilt from its default list.",
                   kListMessageTitle);
    // The rename must come before this, because the rebuild writes to the original path.
    RebuildFromDefault(paths);
}

void MenuAutoList::KeepWholeFile() {
    const std::string backup = ListBackupPath(listFilePath_);
    std::string contents;
    // The backup is a copy, so the list file stays in place until the destructor writes the
    // shortened list. The copy is written only after the whole file was read, and if either step
    // fails keepFile_ protects the original.
    const bool kept = ReadWholeFile(listFilePath_, contents, kListFileByteLimit) && WriteFileAtomic(backup, contents);
    if (!kept) keepFile_ = true;
    ShowMessageBox("The SpeedList file " + listFilePath_ + " holds more than " + std::to_string(kListFileEntryLimit) +
                       " entries; only the first " + std::to_string(kListFileEntryLimit) + " are used.\n" +
                       (kept ? "The whole file was kept as " + backup + "; the list file keeps the entries used."
                             : "The whole file could not be kept as " + backup + ", so it is left as it was."),
                   kListMessageTitle);
}

void MenuAutoList::ReadEntryData(MenuEntry& entry) const {
    // Only the lookup of the keys uses the converted path. ResolveEntryFile gets the path as
    // listed, which is why it looks for both kinds of slash.
    const std::string file = ToInternalPath(entry.path);
    entry.title = ReadEntryKey(file, "ShortTitle", "No Title");
    entry.thumbnailPath = ResolveEntryFile(ReadEntryKey(file, "ThumbnailFile", "Thumb.bmp"), entry.path, "thumbn.bmp");
    entry.hintFilePath = ResolveEntryFile(ReadEntryKey(file, "PreviewFile", "hint.txt"), entry.path, "genhint.txt");
    entry.description1 = ReadEntryKey(file, "Description1", "");
    entry.description2 = ReadEntryKey(file, "Description2", "");
    entry.description3 = ReadEntryKey(file, "Description3", "");
    entry.author = ReadEntryKey(file, "Author", "No Author");
    entry.mailAddress = ReadEntryKey(file, "EmailAddr", "none");
    entry.webAddress = ReadEntryKey(file, "Website", "none");
}

MenuItem MenuAutoList::MakeItem(const MenuEntry& entry, bool grayed) const {
    MenuItem item = MenuItem::Command(entry.commandId, entry.title, owner_);
    item.enabled = !grayed;
    return item;
}

// Ids rise by one for each new or moved entry, so a block lasts for 999 of them. With base 41000
// and 12 entries, the call that finds nextId_ at 42000 renumbers the entries 41001 to 41012, front
// first, and returns 41013. Ids that a caller kept from before are then out of date.
int32_t MenuAutoList::TakeId() {
    if (nextId_ >= baseId_ + kListIdBlock) {
        // The block is used up: number the entries again from the first id. The items are
        // found by their old ids before any of them changes.
        std::vector<MenuItem*> items;
        // A new id can equal the old id of an item not yet renumbered, so a search made during the
        // change could find the wrong item. Entries without an item get a null pointer, which
        // keeps both sequences in step.
        for (const MenuEntry& entry : entries_) items.push_back(submenu_ ? submenu_->FindById(entry.commandId) : nullptr);
        int32_t id = FirstId;
        size_t index = 0;
        for (MenuEntry& entry : entries_) {
            if (items[index]) items[index]->id = id;
            entry.commandId = id++;
            ++index;
        }
        nextId_ = id;
    }
    return nextId_++;
}

std::vector<std::string> MenuAutoList::Titles() const {
    std::vector<std::string> titles;
    for (const MenuEntry& entry : entries_) titles.push_back(entry.title);
    return titles;
}

int32_t MenuAutoList::IdAtPosition(int position) const {
    // The result 0 cannot be mistaken for an entry, since the id bases lie far above it.
    if (position < 0 || static_cast<size_t>(position) >= entries_.size()) return 0;
    return std::next(entries_.begin(), position)->commandId;
}

std::string MenuAutoList::PathForId(int32_t id) const {
    // The upper bound is exclusive, as nextId_ has not been given out. An id within the range may
    // still belong to a removed entry, so the search can fail too.
    if (id < FirstId || id >= nextId_) return {};
    for (const MenuEntry& entry : entries_)
        if (entry.commandId == id) return entry.path;
    return {};
}

int32_t MenuAutoList::ListIndexForId(int32_t id) const {
    if (id < FirstId || id >= nextId_) return -1;
    for (const MenuEntry& entry : entries_)
        if (entry.commandId == id) return entry.listIndex;
    return -1;
}

bool MenuAutoList::GetEntryInfo(int position, MenuEntryInfo& info) const {
    if (position < 0 || static_cast<size_t>(position) >= entries_.size()) return false;
    const MenuEntry& entry = *std::next(entries_.begin(), position);
    // The order must match the declaration of MenuEntryInfo: all fields are strings, so two
    // exchanged ones would still compile.
    info = {entry.path,         entry.title,        entry.thumbnailPath, entry.hintFilePath, entry.description1,
            entry.description2, entry.description3, entry.author,        entry.mailAddress,  entry.webAddress};
    return true;
}

std::string MenuAutoList::CurrentPath() const { return entries_.empty() ? std::string() : entries_.front().path; }

void MenuAutoList::AddEntry(const std::string& path) {
    // A full list forgets its least recent entry.
    if (entries_.size() >= kListFileEntryLimit) RemoveEntry(entries_.back().commandId);
    MenuEntry entry(path, TakeId());
    ReadEntryData(entry);
    // Items added here are enabled even in a list made grayed, so a grayed entry that is moved to
    // the front becomes selectable. The title must have been read before the item is made.
    if (submenu_ && offeredInMenu_) submenu_->InsertAt(static_cast<size_t>(itemPosition_), MakeItem(entry, false));
    entries_.push_front(std::move(entry));
}

std::string MenuAutoList::RemoveEntry(int32_t id) {
    if (id < FirstId || id >= nextId_) return {};
    for (auto entry = entries_.begin(); entry != entries_.end(); ++entry) {
        if (entry->commandId != id) continue;
        // The path is copied because erasing destroys the entry. nextId_ stays as it is, so the
        // freed id is not given out again until the block is renumbered.
        std::string path = entry->path;
        entries_.erase(entry);
        if (submenu_) submenu_->RemoveById(id);
        return path;
    }
    return {};
}

// The entry is removed and added anew, which also reads its descriptive data again. With ids
// 41001, 41002, 41003 and 41004 next, moving 41002 gives the order 41004, 41001, 41003. Removing
// first also keeps a full list from dropping its last entry.
void MenuAutoList::MoveToFront(std::list<MenuEntry>::iterator entry) {
    const std::string path = entry->path;
    const int32_t listIndex = entry->listIndex;
    RemoveEntry(entry->commandId);
    AddEntry(path);
    // AddEntry makes an entry with index -1, so the saved line is put back on the new front entry.
    entries_.front().listIndex = listIndex;
}

std::string MenuAutoList::SelectById(int32_t id) {
    if (id < FirstId || id >= nextId_) return {};
    for (auto entry = entries_.begin(); entry != entries_.end(); ++entry) {
        if (entry->commandId != id) continue;
        std::string path = entry->path;
        // This invalidates the iterator and retires the id, so the path was copied before and the
        // loop must not go on.
        MoveToFront(entry);
        ChosenPath = path;
        return path;
    }
    return {};
}

bool MenuAutoList::UsePath(const std::string& path) {
    // The choice is recorded even when the path is not yet in the list. Paths are compared
    // exactly, so another spelling of the same file becomes a second entry.
    ChosenPath = path;
    for (auto entry = entries_.begin(); entry != entries_.end(); ++entry) {
        if (entry->path != path) continue;
        // An entry with an empty path is only removed.
        if (path.empty())
            RemoveEntry(entry->commandId);
        else
            MoveToFront(entry);
        return false;
    }
    AddEntry(path);
    return true;
}

void MenuAutoList::RemoveAllMenuItems() {
    if (submenu_) submenu_->RemoveOwnedBy(owner_);
}

void MenuAutoList::RemoveMenuItems() {
    if (!submenu_ || !offeredInMenu_) return;
    // After each removal the next item moves up to the same position, so the position stays fixed
    // while the count runs.
    for (size_t i = 0; i < entries_.size(); ++i) submenu_->RemoveAt(static_cast<size_t>(itemPosition_));
}

void MenuAutoList::WithdrawFromMenu() {
    // The items must go first: RemoveMenuItems does nothing once offeredInMenu_ is false.
    RemoveMenuItems();
    offeredInMenu_ = false;
}
