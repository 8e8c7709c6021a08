/*
 * Turns log calls into fixed-size lines in a ring that a writer thread empties into a file.
 * LogLine, LogText and OpenFile put lines in through QueueLocked; WriterLoop moves all waiting
 * lines into one batch under mutex_, then writes the batch under fileMutex_ alone. Lines drained
 * while no file is set are discarded, so a file has to be in place before the writer runs if early
 * lines matter. Where both mutexes are needed, mutex_ comes first.
 */
#include "net/client_log.h"

#include "net/peer_text.h"
#include "platform/system/clock.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

ClientLog::ClientLog(std::function<double()> clock) : clock_(clock ? std::move(clock) : ProgramClockSeconds) {}

// The writer is joined first, so CloseFile can run here without fileMutex_. It still has work to
// do when no writer was ever started.
ClientLog::~ClientLog() {
    StopWriter();
    CloseFile();
}

void ClientLog::LogLine(int, const char* format, ...) {
    char text[kLineBytes];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);  // longer lines are cut at 255 characters
    va_end(args);
    Queue(text);
}

void ClientLog::LogText(std::string_view text) {
    char line[kLineBytes];
    // One byte is kept for the terminator: a text of 300 characters is cut to 255, one of 255 fits
    // whole.
    const size_t n = text.size() < kLineBytes - 1 ? text.size() : kLineBytes - 1;
    std::memcpy(line, text.data(), n);
    line[n] = '\0';
    Queue(line);
}

void ClientLog::Queue(const char* text) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        QueueLocked(text);
    }
    // Notifying after the lock is released lets the woken writer take mutex_ without waiting for
    // this thread.
    wake_.notify_one();
}

void ClientLog::QueueLocked(const char* text) {
    // A full ring drops the new line and keeps the older ones; event_ is still set below, so the
    // writer wakes and makes room.
    if (count_ < kRingLines) {
        const size_t n = strnlen(text, kLineBytes - 1);
        std::memcpy(ring_[writeIndex_], text, n);
        ring_[writeIndex_][n] = '\0';
        // A line end in an argument would start a line that seems the log's own.
        BlankControlCharacters(ring_[writeIndex_], n);
        // The index wraps from 255 to 0; count_ tells a full ring from an empty one, as the two
        // indices are equal in both cases.
        writeIndex_ = (writeIndex_ + 1) % kRingLines;
        ++count_;
    }
    event_ = true;
}

void ClientLog::StartWriter() {
    if (writer_.joinable()) return;
    writer_ = std::thread([this] { WriterLoop(); });
}

// Must be called without mutex_ held, since the writer needs it to see quit_. A second call finds
// nothing to join.
void ClientLog::StopWriter() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        quit_ = true;
        event_ = true;
    }
    wake_.notify_one();
    if (writer_.joinable()) writer_.join();
}

void ClientLog::WriterLoop() {
    std::string batch;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            // Testing event_ covers spurious wake-ups and lines queued before the thread began
            // waiting, whose notification nobody received.
            wake_.wait(lock, [this] { return event_; });
            event_ = false;
            if (quit_) break;
            // The queued lines are taken out under the lock and written without it: a
            // caller queuing a line never waits on the disk.
            batch.clear();
            while (count_ > 0) {
                // The stamp is the one current when the line is drained, not when it was queued,
                // so a whole batch shares one time.
                batch += timestamp_;
                batch += ' ';
                batch += ring_[readIndex_];
                batch += "\r\n";
                readIndex_ = (readIndex_ + 1) % kRingLines;
                --count_;
            }
        }
        std::lock_guard<std::mutex> fileLock(fileMutex_);
        if (file_ && !batch.empty()) {
            std::fwrite(batch.data(), 1, batch.size(), file_);
            // Flushing each batch hands it to the system at once, so lines already written do not
            // sit in the stdio buffer if the program dies.
            std::fflush(file_);
        }
    }
    std::lock_guard<std::mutex> fileLock(fileMutex_);
    CloseFile();
}

void ClientLog::UseFile(std::FILE* file) {
    std::lock_guard<std::mutex> fileLock(fileMutex_);
    CloseFile();
    file_ = file;
}

// Takes no lock itself: callers hold fileMutex_, or have already joined the writer. Clearing file_
// makes a repeated call harmless.
void ClientLog::CloseFile() {
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
    }
}

std::string ClientLog::FormatTimestamp(const std::tm& local) {
    char text[64];
    // tm_mon counts from 0 and tm_year from 1900: month 2, day 7, year 124 give "03-07-24".
    std::snprintf(text, sizeof text, "[%02d-%02d-%02d %02d:%02d:%02d]", local.tm_mon + 1, local.tm_mday,
                  local.tm_year % 100, local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

float ClientLog::UpdateTimestamp() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm local {};
    localtime_r(&seconds, &local);
    std::string stamp = FormatTimestamp(local);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        timestamp_ = std::move(stamp);
    }
    // At 250 ms past the second this returns 0.75, and exactly on the second 1.0, so the result is
    // never zero.
    return static_cast<float>(1000 - (millis < 0 ? 0 : millis)) / 1000.0f;
}

std::string ClientLog::UserTempFolder() {
    const char* tmp = std::getenv("TMPDIR");
    if (tmp && tmp[0] == '/') {
        std::string folder = tmp;
        while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
        return folder;
    }
    return "/tmp";
}

bool ClientLog::OpenFile(const std::string& tempFolder) {
    std::string folder = tempFolder;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    folder += std::string("/") + kFolderName + "-" + std::to_string(static_cast<unsigned long>(geteuid()));
    {
        std::lock_guard<std::mutex> lock(mutex_);
        folder_ = folder;
    }
    // For use without mutex_ held: LogLine locks it, and a std::mutex cannot be locked twice by
    // one thread.
    auto disable = [this](const char* format, const std::string& path) {
        LogLine(2, format, path.c_str());
        LogLine(2, "File logging disabled");
        std::lock_guard<std::mutex> lock(mutex_);
        fileLogging_ = false;
    };

    // The folder: made private, or an existing one that is a real folder of this user.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        disable("Could not create create temp directory '%s'", folder);
        return false;
    }
    // The checks run on the opened descriptor, and openat below uses the same one, so a folder
    // swapped in under this path later does not change where the file is made.
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat info {};
    if (dir < 0 || ::fstat(dir, &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != geteuid()) {
        if (dir >= 0) ::close(dir);
        disable("Could not create create temp directory '%s'", folder);
        return false;
    }
    // The folder line, the file and the line naming it go together: the writer cannot take
    // the folder line while no file is open yet (it would be discarded).
    const std::time_t seconds = std::time(nullptr);
    std::tm local {};
    localtime_r(&seconds, &local);
    char prefix[64];
    std::snprintf(prefix, sizeof prefix, "client-%04d-%02d-%02d-", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday);
    char line[kLineBytes];
    bool opened = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        std::snprintf(line, sizeof line, "Log Directory: '%s'", folder.c_str());
        QueueLocked(line);
        int fd = -1;
        std::string name;
        // With 00000 and 00001 taken, O_EXCL fails twice with EEXIST and 00002 is created. Another
        // error ends the loop at once, as a further number would not help.
        for (int number = 0; number <= 99999; ++number) {
            char suffix[16];
            std::snprintf(suffix, sizeof suffix, "%05d.log", number);
            name = std::string(prefix) + suffix;
            fd = ::openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (fd >= 0 || errno != EEXIST) break;
        }
        ::close(dir);
        std::FILE* file = fd >= 0 ? ::fdopen(fd, "w") : nullptr;
        if (!file) {
            // fdopen takes over the descriptor only when it succeeds; after a failure it is still
            // ours to close.
            if (fd >= 0) ::close(fd);
            std::snprintf(line, sizeof line, "Could not create create temp file '%s'", (folder + "/" + name).c_str());
            QueueLocked(line);
            QueueLocked("File logging disabled");
            fileLogging_ = false;
        } else {
            {
                std::lock_guard<std::mutex> fileLock(fileMutex_);
                CloseFile();
                file_ = file;
            }
            filePath_ = folder + "/" + name;
            std::snprintf(line, sizeof line, "Logging to temp file: '%s'", name.c_str());
            QueueLocked(line);
            opened = true;
        }
    }
    wake_.notify_one();
    return opened;
}

bool ClientLog::FileLogging() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return fileLogging_;
}

std::string ClientLog::FilePath() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return filePath_;
}

std::string ClientLog::Folder() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return folder_;
}

std::vector<std::string> ClientLog::QueuedLines() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> lines;
    // Reads without moving readIndex_, so the writer still gets these lines. From readIndex_ 254,
    // the fourth line is at (254 + 3) % 256 = 1.
    for (size_t i = 0; i < count_; ++i) lines.emplace_back(ring_[(readIndex_ + i) % kRingLines]);
    return lines;
}

std::vector<std::string> ClientLog::TakeQueuedLines() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> lines;
    for (; count_ > 0; --count_) {
        lines.emplace_back(ring_[readIndex_]);
        readIndex_ = (readIndex_ + 1) % kRingLines;
    }
    return lines;
}

size_t ClientLog::QueuedCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return count_;
}
