// The client log: the ring of 256 lines, the stamp, the numbered files in the private
// folder, the writer thread and its quit.

#include "net/client_log.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class TempFolder {
public:
    TempFolder() {
        char pattern[] = "/tmp/vl_client_log_XXXXXX";
        path = mkdtemp(pattern);
    }
    ~TempFolder() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    std::string path;
};

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Waits (at most 5 s) until the file holds the text.
bool WaitForText(const std::string& path, const std::string& text) {
    for (int i = 0; i < 500; ++i) {
        if (ReadFile(path).find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

std::string LogFolder(const TempFolder& temp) {
    return temp.path + "/DirectPlayMaze-" + std::to_string(geteuid());
}

}  // namespace

TEST(ClientLog, TheRingKeepsTheFirst256LinesAndCutsLongOnes) {
    ClientLog log;
    for (int i = 0; i < 300; ++i) log.LogLine(2, "line %d", i);
    const auto lines = log.QueuedLines();
    ASSERT_EQ(lines.size(), 256u);
    EXPECT_EQ(lines.front(), "line 0");
    EXPECT_EQ(lines.back(), "line 255");

    ClientLog other;
    other.LogText(std::string(400, 'x'));
    other.LogLine(2, "%s", std::string(300, 'y').c_str());
    EXPECT_EQ(other.QueuedLines()[0], std::string(255, 'x'));
    EXPECT_EQ(other.QueuedLines()[1], std::string(255, 'y'));
}

// Text from outside (a peer's name, a path) enters a line as an argument; a line end in it
// would start a line that seems the log's own.
TEST(ClientLog, EachLineStaysOneLineWhateverItsArgumentsHold) {
    ClientLog log;
    log.LogLine(2, "%s has been admitted as a %s.", "bob\r\n[12-14-26 06:00:00] eve", "Flyer");
    log.LogText("a\nb\tc\x7f");
    EXPECT_EQ(log.QueuedLines(), (std::vector<std::string> {"bob  [12-14-26 06:00:00] eve has been admitted as a Flyer.",
                                                            "a b c "}));
}

TEST(ClientLog, StampShowsMonthDayYearAndTime) {
    std::tm t {};
    t.tm_year = 2026 - 1900;
    t.tm_mon = 2;
    t.tm_mday = 4;
    t.tm_hour = 5;
    t.tm_min = 6;
    t.tm_sec = 7;
    EXPECT_EQ(ClientLog::FormatTimestamp(t), "[03-04-26 05:06:07]");
    ClientLog log;
    const float countdown = log.UpdateTimestamp();
    EXPECT_GT(countdown, 0.0f);
    EXPECT_LE(countdown, 1.0f);
}

TEST(ClientLog, WritesStampedLinesIntoTheLowestFreeNumberedFile) {
    TempFolder temp;
    std::string firstPath;
    {
        ClientLog log;
        log.StartWriter();
        log.UpdateTimestamp();
        ASSERT_TRUE(log.OpenFile(temp.path));
        firstPath = log.FilePath();
        EXPECT_EQ(fs::path(firstPath).parent_path().string(), LogFolder(temp));
        const std::string name = fs::path(firstPath).filename().string();
        EXPECT_EQ(name.substr(0, 7), "client-");
        EXPECT_EQ(name.substr(name.size() - 10), "-00000.log");
        log.LogLine(2, "Server assigned ID: 0x%.8x", 2u);
        ASSERT_TRUE(WaitForText(firstPath, "Server assigned ID: 0x00000002\r\n"));
        const std::string text = ReadFile(firstPath);
        EXPECT_NE(text.find("] Log Directory: '" + LogFolder(temp) + "'\r\n"), std::string::npos) << text;
        EXPECT_NE(text.find("] Logging to temp file: '" + name + "'\r\n"), std::string::npos) << text;
        EXPECT_EQ(text[0], '[');
        log.StopWriter();
    }
    struct stat info {};
    ASSERT_EQ(stat(LogFolder(temp).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    ASSERT_EQ(stat(firstPath.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0077, 0u);

    // The existing folder is used again; the next run of the day takes the next number.
    ClientLog second;
    ASSERT_TRUE(second.OpenFile(temp.path));
    const std::string name = fs::path(second.FilePath()).filename().string();
    EXPECT_EQ(name.substr(name.size() - 10), "-00001.log");
    EXPECT_EQ(ReadFile(firstPath).find("00001"), std::string::npos);
}

TEST(ClientLog, AQuitDropsQueuedLinesAndEveryLineAfter) {
    TempFolder temp;
    ClientLog log;
    ASSERT_TRUE(log.OpenFile(temp.path));
    log.LogLine(2, "queued before the quit");
    log.StopWriter();
    log.LogLine(2, "logged after the quit");
    log.StartWriter();
    log.StopWriter();
    EXPECT_EQ(ReadFile(log.FilePath()), "");
}

TEST(ClientLog, AFolderThatIsALinkOrAnotherUsersIsRefused) {
    TempFolder temp;
    TempFolder elsewhere;
    fs::create_directory_symlink(elsewhere.path, LogFolder(temp));
    ClientLog log;
    EXPECT_FALSE(log.OpenFile(temp.path));
    EXPECT_FALSE(log.FileLogging());
    EXPECT_EQ(log.FilePath(), "");
    const auto lines = log.QueuedLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Could not create create temp directory '" + LogFolder(temp) + "'");
    EXPECT_EQ(lines[1], "File logging disabled");
    EXPECT_TRUE(fs::is_empty(elsewhere.path));

    // A plain file in its place.
    TempFolder withFile;
    std::ofstream(LogFolder(withFile)) << "x";
    ClientLog fileLog;
    EXPECT_FALSE(fileLog.OpenFile(withFile.path));

    if (geteuid() != 0) GTEST_SKIP() << "giving a folder to another user needs root";
    TempFolder foreign;
    ASSERT_EQ(mkdir(LogFolder(foreign).c_str(), 0700), 0);
    ASSERT_EQ(chown(LogFolder(foreign).c_str(), 65534, 65534), 0);
    ClientLog foreignLog;
    EXPECT_FALSE(foreignLog.OpenFile(foreign.path));
    EXPECT_FALSE(foreignLog.FileLogging());
    EXPECT_TRUE(fs::is_empty(LogFolder(foreign)));
}

TEST(ClientLog, LinesFromSeveralThreadsReachTheFile) {
    TempFolder temp;
    ClientLog log;
    log.StartWriter();
    ASSERT_TRUE(log.OpenFile(temp.path));
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&log, t] {
            for (int i = 0; i < 40; ++i) {
                log.LogLine(2, "thread %d line %d", t, i);
                if (i % 10 == 0) log.UpdateTimestamp();
            }
        });
    for (auto& thread : threads) thread.join();
    log.LogLine(2, "last");
    ASSERT_TRUE(WaitForText(log.FilePath(), "] last\r\n"));
    log.StopWriter();
}

// The writer stuck on a disk that takes nothing (a pipe nobody reads): lines are still
// queued at once from any thread; once the disk takes bytes again they are written.
TEST(ClientLogWriter, QueuingALineNeverWaitsOnTheDisk) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    std::FILE* disk = fdopen(ends[1], "w");
    ASSERT_NE(disk, nullptr);
    std::setvbuf(disk, nullptr, _IONBF, 0);
    const int capacity = fcntl(ends[1], F_GETPIPE_SZ);
    ASSERT_GT(capacity, 0);
    ClientLog log;
    log.UseFile(disk);
    log.StartWriter();
    std::atomic<bool> queued {false}, release {false};
    std::thread caller([&] {
        // Until the pipe is mostly full, then more than it can take: the writer blocks in
        // its write while lines keep coming.
        const std::string big(200, 'x');
        int held = 0;
        while (held < capacity * 3 / 4) {
            for (int i = 0; i < 50; ++i) log.LogLine(2, "%s", big.c_str());
            ioctl(ends[0], FIONREAD, &held);
        }
        for (int i = 0; i < 2000; ++i) log.LogLine(2, "line %d %s", i, big.c_str());
        queued.store(true);
    });
    // Waits for the caller (at most 5 s) while the disk takes nothing.
    for (int i = 0; i < 5000 && !queued.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(queued.load()) << "a line waited on the disk";
    release.store(true);
    std::thread reader([&] {
        char buffer[65536];
        while (read(ends[0], buffer, sizeof buffer) > 0) {
        }
    });
    caller.join();
    log.StopWriter();
    reader.join();
    close(ends[0]);
}
