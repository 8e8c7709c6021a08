#pragma once
// One open recording: written entry by entry while a flight is recorded, read entry by
// entry while it plays back. Beside it lives the work file "vlqwk.wrk" in the current
// folder, which nothing reads or writes and which goes with the RecFile.

#include "app/recording/rec_entries.h"

#include <memory>
#include <string>

class RecFile {
public:
    explicit RecFile(std::string fileName);
    virtual ~RecFile();
    RecFile(const RecFile&) = delete;
    RecFile& operator=(const RecFile&) = delete;

    // Creates (or empties) the recording and writes the main header. False when the file
    // cannot be created or its main header cannot be written (WriteError says why); such a
    // file is closed and removed, and every later write fails.
    bool OpenForRecording();
    // Opens the recording read-only; PeekType is 1 only when its first byte is 1.
    void OpenForPlayback();

    // Type code of the next entry: 0 at the end of the recording (or before an open), a
    // negative or unknown code for a byte that names no entry.
    int PeekType() const { return peekedType_; }
    // The next entry read whole, then the next type byte peeked. Nothing for a type that
    // names no entry (nothing is read); nothing, and the end of the recording, when the
    // file ends inside the entry.
    std::unique_ptr<RecEntry> ReadNext();
    // Writes the entry and lets it go. False when a write fell short: the file is then cut
    // back to the end of its last whole frame (before the frame or header entry that was
    // being written), so that it plays up to there, and every later write fails.
    bool Write(std::unique_ptr<RecEntry> entry);
    // The system's error number of the first failed write or create; 0 while none failed.
    int WriteError() const { return writeError_; }

    const std::string& FileName() const { return fileName_; }
    bool IsOpen() const { return file_ >= 0; }

private:
    void OpenWorkFile();
    void PeekNextType();

    std::string fileName_;
    int file_ = -1;
    int peekedType_ = 0;
    int workFile_ = -1;
    int writeError_ = 0;
    long long wholeEnd_ = 0;  // where the frame or header being written began
};

// The work file's name (in the current folder).
constexpr const char* kRecordingWorkFile = "vlqwk.wrk";
