#pragma once
// Small stand-ins for outside programs (xdg-open, an editor, the designer): shell scripts
// written into a temporary folder that is put first on PATH while the object lives. Each
// run appends one line to NAME.log in that folder: the number of its arguments, then each
// argument in brackets ("2 [a b] [c]").

#include "tests/support/temp_folder.h"

#include <string>
#include <vector>

class FakePrograms {
public:
    FakePrograms();
    ~FakePrograms();
    FakePrograms(const FakePrograms&) = delete;
    FakePrograms& operator=(const FakePrograms&) = delete;

    // PATH holds only the fake programs' folder (until the object goes): every other
    // program is missing. Call it before other threads start.
    void HideOtherPrograms();

    // A program of that name on PATH that logs its arguments and exits with the status.
    // Returns its path.
    std::string Add(const std::string& name, int exitStatus = 0);
    // The same program at a path of the caller's choice (e.g. a program folder).
    static void WriteLogger(const std::string& path, const std::string& logPath, int exitStatus = 0);

    // The complete lines logged by that program so far.
    std::vector<std::string> Runs(const std::string& name) const;
    // Waits (up to 10 s) until that program has logged at least count runs; returns them.
    std::vector<std::string> WaitForRuns(const std::string& name, size_t count = 1) const;
    std::string LogPath(const std::string& name) const { return folder_.File(name + ".log"); }
    const std::string& Folder() const { return folder_.Path(); }

private:
    TempFolder folder_;
    std::string savedPath_;
    bool hadPath_ = false;
};
