#pragma once
// A menu list ("SpeedList"): a most-recently-used list of data files of one kind, read
// from its list file when it is made and written back when it is destroyed, shown as a
// block at the end of one submenu of the main menu (a separator, then one item per entry,
// most recent first). For every entry it keeps descriptive data from the "Main" section of
// the listed file. A missing or empty list file is rebuilt from its default list (".def");
// a file over the byte limit is kept as its backup and rebuilt, one with more entries than
// a list holds is kept whole as its backup; one that cannot be read (a folder in its place,
// a symbolic link that leads round in a loop) is left as it is (and not written at exit)
// while the default list is used; each of these is said in a message.
//
// Command ids: the separator has the base id, entries get base id + 1 and upward, never
// reused while ids remain in the block of 1000; when the block is used up the entries are
// numbered again from the first id (their menu items follow).

#include "platform/ui/menu_model.h"

#include <list>
#include <memory>
#include <string>

struct MenuEntry {
    MenuEntry(std::string path, int32_t commandId) : path(std::move(path)), commandId(commandId) {}
    virtual ~MenuEntry() = default;
    MenuEntry(const MenuEntry&) = default;
    MenuEntry& operator=(const MenuEntry&) = default;

    std::string path;  // as written in the list file
    std::string title;
    std::string thumbnailPath;
    std::string hintFilePath;
    std::string description1, description2, description3;
    std::string author;
    std::string mailAddress;
    std::string webAddress;
    int32_t commandId = 0;
    // The entry's line in the list file it was read from (from 0), kept when the entry moves
    // to the front; -1 for an entry added later. The session's aircraft list is written in
    // the session's order, so this is an aircraft's index in the session.
    int32_t listIndex = -1;
};

// Where an entry's thumbnail or hint file is looked for and loaded from: a relative name
// in the program folder, a full path as it stands.
std::string EntryFileLocation(const std::string& name);

// The fields of GetEntryInfo.
struct MenuEntryInfo {
    std::string path, title, thumbnailPath, hintFilePath, description1, description2, description3, author,
        mailAddress, webAddress;
};

class MenuAutoList {
public:
    // The list of listFilePath shown in the submenu at submenuIndex of menu; its block starts
    // at itemPosition (the submenu's item count + 1). Grayed makes the items of the file's
    // entries grayed. A missing submenu shows nothing; the list works all the same.
    MenuAutoList(Menu* menu, int submenuIndex, int itemPosition, std::string listFilePath, int32_t baseId,
                 bool grayed);
    // Writes the list file (front first), or deletes it after a reset request.
    virtual ~MenuAutoList();
    MenuAutoList(const MenuAutoList&) = delete;
    MenuAutoList& operator=(const MenuAutoList&) = delete;

    std::string ChosenPath;       // last chosen through SelectById or UsePath
    int32_t FirstId = 0;          // base id + 1
    bool ResetRequested = false;  // the list file is deleted at destruction

    int32_t NextId() const { return nextId_; }
    size_t Count() const { return entries_.size(); }
    const std::string& ListFilePath() const { return listFilePath_; }

    // The titles, front first (what a list box shows).
    std::vector<std::string> Titles() const;
    // The command id at a list position; 0 when there is no entry there.
    int32_t IdAtPosition(int position) const;
    // The path of the entry with that id; "" when none has it.
    std::string PathForId(int32_t id) const;
    // The list-file line of the entry with that id (MenuEntry::listIndex); -1 when no entry
    // has the id or the entry was added later.
    int32_t ListIndexForId(int32_t id) const;
    // Copies the entry's fields; false (outputs unchanged) when there is no entry there.
    bool GetEntryInfo(int position, MenuEntryInfo& info) const;
    // The front entry's path; "" for an empty list.
    std::string CurrentPath() const;
    // A new entry at the front with the next id and an item directly below the separator.
    void AddEntry(const std::string& path);
    // Removes the entry and its item; its path, or "" when no entry has the id.
    std::string RemoveEntry(int32_t id);
    // Makes the entry the most recent (with a new id) and ChosenPath; its path, or "".
    std::string SelectById(int32_t id);
    // Makes the path the most recent entry and ChosenPath: true when it was added, false
    // when an entry with exactly that path was moved to the front.
    bool UsePath(const std::string& path);
    // Removes the entries' items from the submenu; the entries and the separator stay.
    void RemoveMenuItems();
    // Removes the entries' items from the submenu and offers no later entry there either
    // (an entry added or moved to the front gets no item); the separator stays. For a list
    // whose entries no menu command may act on.
    void WithdrawFromMenu();
    // Removes every item this list made, the separator included (by the list's owner tag).
    void RemoveAllMenuItems();
    // The list file is not written when the list goes (another list has written it since).
    void LeaveFileAsItIs() { keepFile_ = true; }

    const std::list<MenuEntry>& Entries() const { return entries_; }

private:
    // The list file written anew from the default list; paths the entries (those of the
    // default list when the file cannot be written, which is then said).
    void RebuildFromDefault(std::vector<std::string>& paths);
    // The entries of the default list, located; false (and none) when it cannot be read.
    bool ReadDefaultPaths(std::vector<std::string>& paths) const;
    // A list file that cannot be read (why says so, after the file's name): left as it is,
    // the default list used for this run.
    void KeepUnreadableFile(std::vector<std::string>& paths, const std::string& why);
    // A list file over the byte limit: kept as its backup, then rebuilt from the default.
    void ReplaceTooLargeFile(std::vector<std::string>& paths);
    // A list file with entries past the entry limit: the whole file kept as its backup.
    void KeepWholeFile();
    void ReadEntryData(MenuEntry& entry) const;
    MenuItem MakeItem(const MenuEntry& entry, bool grayed) const;
    int32_t TakeId();
    // The entry again at the front with a new id and item, its list index kept.
    void MoveToFront(std::list<MenuEntry>::iterator entry);

    std::string listFilePath_;
    Menu* submenu_ = nullptr;
    int32_t baseId_ = 0;
    int32_t nextId_ = 0;
    int itemPosition_ = 0;
    int submenuIndex_ = 0;
    int owner_ = 0;  // tag of the items this list made
    // The file could not be read or backed up, or another list has written it: not written
    // when the list goes.
    bool keepFile_ = false;
    bool offeredInMenu_ = true;  // false: the entries have no items (WithdrawFromMenu)
    std::list<MenuEntry> entries_;
};

// The menu lists of the program. ModelsList exists only once a session has been joined.
extern std::unique_ptr<MenuAutoList> ScenesList;
extern std::unique_ptr<MenuAutoList> InterfacesList;
extern std::unique_ptr<MenuAutoList> ModelsList;

// Flying alone, before a session has made ModelsList: the program folder's aircraft list
// file (the one a joined session writes anew) as a list without menu items, rebuilt from
// its default list when it is missing and written back when the list goes.
std::unique_ptr<MenuAutoList> MakeAloneAircraftList();

// Command id bases and their lists' places in the main menu.
constexpr int32_t kScenesListBaseId = 41000;
constexpr int32_t kModelsListBaseId = 42000;
constexpr int32_t kInterfacesListBaseId = 43000;
constexpr int32_t kListIdBlock = 1000;
