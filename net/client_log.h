#pragma once
// The running log of the connection: searches, connects, configuration, logins, admissions,
// statistics. Callers on any thread hand a printf-style line to LogLine, which only queues
// it in a ring of 256 lines (dropping lines while the ring is full); a writer thread drains
// the ring into a numbered file in a private folder of the user's temp folder, each line
// prefixed with a time stamp that the main loop renews once a second.
//
// Peer text enters a line only as an argument of "%s", never as the format; each queued
// line shows its control characters as blanks, so that a line is always one line.

#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

class ClientLog {
public:
    static constexpr size_t kRingLines = 256;
    static constexpr size_t kLineBytes = 256;  // a queued line holds at most 255 characters
    static constexpr double kFlushSeconds = 0.2;
    static constexpr const char* kFolderName = "DirectPlayMaze";

    // clock: application seconds (the flush interval is measured on it).
    explicit ClientLog(std::function<double()> clock = nullptr);
    ~ClientLog();  // stops the writer
    ClientLog(const ClientLog&) = delete;
    ClientLog& operator=(const ClientLog&) = delete;

    // Queues one line (the level is not used); dropped while 256 lines are queued.
    void LogLine(int level, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void LogText(std::string_view text);

    // Starts the writer thread (lines queued before are written once it runs); StopWriter
    // sets the quit flag and waits for the writer: lines still queued then, and every line
    // after, are never written. The quit flag stays set for the log's life.
    void StartWriter();
    void StopWriter();

    // Renews the stamp from the local time; returns the seconds to the next full second.
    float UpdateTimestamp();
    // "[MM-DD-YY hh:mm:ss]" of a local time.
    static std::string FormatTimestamp(const std::tm& local);

    // Creates (mode 0700) or uses the folder kFolderName-UID inside tempFolder and opens a
    // new file in it named client-YYYY-MM-DD-NNNNN.log with the lowest free number
    // (exclusive creation, never through a symbolic link). A folder that is a symbolic link,
    // not a folder, or another user's is refused. On failure file logging is off for the
    // run (the lines say why) and false is returned.
    bool OpenFile(const std::string& tempFolder);
    // The user's temp folder: $TMPDIR when set and absolute, else /tmp.
    static std::string UserTempFolder();

    bool FileLogging() const;
    std::string FilePath() const;   // the file opened ("" before)
    std::string Folder() const;     // the log folder (once OpenFile ran)

    // Tests: the writer writes into file (taken over, closed with the log) in place of a
    // file OpenFile made.
    void UseFile(std::FILE* file);
    // Tests: the lines queued now, oldest first.
    std::vector<std::string> QueuedLines() const;
    size_t QueuedCount() const;
    // The lines queued now, oldest first, taken out of the ring (for a log shown on a
    // terminal in place of the writer; not while the writer runs).
    std::vector<std::string> TakeQueuedLines();

private:
    void Queue(const char* text);
    void QueueLocked(const char* text);  // mutex_ held; the caller wakes the writer
    void WriterLoop();
    void CloseFile();

    std::function<double()> clock_;
    mutable std::mutex mutex_;  // the ring, its indices, the stamp, the file's name
    // The file itself: the writer holds it (not mutex_) while writing, so lines are queued
    // while the disk is slow. Taken after mutex_ when both are held.
    std::mutex fileMutex_;
    std::condition_variable wake_;
    bool event_ = false;
    bool quit_ = false;
    char ring_[kRingLines][kLineBytes] = {};
    size_t writeIndex_ = 0;
    size_t readIndex_ = 0;
    size_t count_ = 0;
    std::string timestamp_;
    std::FILE* file_ = nullptr;
    std::string filePath_;
    std::string folder_;
    bool fileLogging_ = true;
    std::thread writer_;
};
