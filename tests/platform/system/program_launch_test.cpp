// Starting outside programs with an argument vector: fake programs on PATH log what they
// were given; the words of a command line setting; failures to start and failures of
// watched programs; what a started program inherits.

#include "platform/system/command_words.h"
#include "platform/system/desktop_open.h"
#include "platform/system/program_launch.h"
#include "tests/support/fake_programs.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <pthread.h>
#include <unistd.h>

namespace {

// Waits (up to 10 s) for the watched failures to be collected.
std::vector<FailedProgram> WaitForFailures(size_t count) {
    // Collects over several polls, because the wanted failures may end at different moments. On a
    // timeout the shorter list is returned without an error, so a caller must check its size
    // before indexing it.
    std::vector<FailedProgram> failures;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (failures.size() < count && std::chrono::steady_clock::now() < deadline) {
        // TakeFailedPrograms hands a failure over once, so what one poll returns must be kept here
        // or it is lost to the next poll.
        for (FailedProgram& failure : TakeFailedPrograms()) failures.push_back(std::move(failure));
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return failures;
}

TEST(CommandWords, QuotesAndBlanksMakeTheWords) {
    // Between double quotes a backslash escapes a quote or another backslash but stays in front of
    // n. Touching pieces join, so pre"mid dle"'post' is the one word premid dlepost, while a pair
    // of empty quotes still makes an empty word. Shell characters such as $, * and | come through
    // as plain text.
    const struct {
        const char* line;
        std::vector<std::string> words;
    } rows[] = {
        {"gedit", {"gedit"}},
        {"  gedit   --new-window\t-s ", {"gedit", "--new-window", "-s"}},
        {"\"/opt/My Editor/ed\" --flag", {"/opt/My Editor/ed", "--flag"}},
        {"'/opt/My Editor/ed' 'a \"b\"'", {"/opt/My Editor/ed", "a \"b\""}},
        {"ed \"say \\\"hi\\\" \\\\ \\n\"", {"ed", "say \"hi\" \\ \\n"}},
        {"ed a\\ b c", {"ed", "a b", "c"}},
        {"ed pre\"mid dle\"'post'", {"ed", "premid dlepost"}},
        {"ed \"\" ''", {"ed", "", ""}},
        {"ed $HOME *.txt ; rm -rf x | y > z", {"ed", "$HOME", "*.txt", ";", "rm", "-rf", "x", "|", "y", ">", "z"}},
        {"", {}},
        {"   ", {}},
    };
    for (const auto& row : rows) {
        // The old entry must be gone afterwards: the result replaces the contents of the vector,
        // also for a blank line that yields no words.
        std::vector<std::string> words = {"stale"};
        std::string error;
        EXPECT_TRUE(SplitCommandWords(row.line, words, error)) << row.line << ": " << error;
        EXPECT_EQ(words, row.words) << row.line;
    }
    // Unfinished input is refused: an open double quote, an open single quote, a backslash with
    // nothing after it, and a closing quote that is escaped and so closes nothing.
    for (const char* bad : {"ed \"open", "ed 'open", "ed \\", "\"ed\\\""}) {
        std::vector<std::string> words;
        std::string error;
        EXPECT_FALSE(SplitCommandWords(bad, words, error)) << bad;
        EXPECT_FALSE(error.empty()) << bad;
    }
}

TEST(ProgramLaunch, TheArgumentVectorArrivesAsGivenWithoutAShell) {
    FakePrograms fakes;
    fakes.Add("logger");
    std::string error;
    // The fake logs the number of arguments after the program name, then each one in brackets. The
    // empty argument must be counted too, which makes five.
    ASSERT_TRUE(StartProgram({"logger", "two words", "", "$HOME", "a;b|c", "'q'\"d\""}, error)) << error;
    EXPECT_EQ(fakes.WaitForRuns("logger"),
              (std::vector<std::string>{"5 [two words] [] [$HOME] [a;b|c] ['q'\"d\"]"}));
    // By path as well as by name.
    ASSERT_TRUE(StartProgram({fakes.Folder() + "/logger"}, error)) << error;
    // The log still holds the first run, so the wait is for two entries and the last one is
    // compared. A start without arguments logs a bare 0.
    EXPECT_EQ(fakes.WaitForRuns("logger", 2).back(), "0");
}

TEST(ProgramLaunch, AProgramThatCannotStartGivesTheReason) {
    FakePrograms fakes;
    std::string error;
    // The failed lookup on PATH has to come back from the call itself, with the system's text for
    // a missing file as the reason.
    EXPECT_FALSE(StartProgram({"volantis-no-such-program"}, error));
    EXPECT_NE(error.find("No such file"), std::string::npos) << error;
    // Cleared so that the next check cannot pass on the message of the previous failure.
    error.clear();
    EXPECT_FALSE(StartProgram({}, error));
    EXPECT_FALSE(error.empty());
    // A file that is not executable.
    const std::string plain = fakes.Add("plain");
    // Takes away the execute permission while the file stays in place, which makes this a
    // different failure from a missing file.
    chmod(plain.c_str(), 0644);
    error.clear();
    EXPECT_FALSE(StartProgram({plain}, error));
    EXPECT_FALSE(error.empty());
}

TEST(ProgramLaunch, WatchedProgramsThatFailAreHandedBackOnce) {
    FakePrograms fakes;
    fakes.Add("fails", 3);
    fakes.Add("works", 0);
    // Failures are collected for the whole process, so leftovers of earlier tests are dropped
    // before counting.
    TakeFailedPrograms();
    std::string error;
    ASSERT_TRUE(StartProgram({"fails", "watched"}, error, true));
    // This run also exits with 3, but it was started with the watch flag off and must not show up
    // among the failures.
    ASSERT_TRUE(StartProgram({"fails", "unwatched"}, error, false));
    ASSERT_TRUE(StartProgram({"works"}, error, true));
    // Both failing runs must have happened before the failures are counted; otherwise a missing
    // entry for the unwatched one would prove nothing.
    fakes.WaitForRuns("fails", 2);
    fakes.WaitForRuns("works");
    const std::vector<FailedProgram> failures = WaitForFailures(1);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].arguments, (std::vector<std::string>{"fails", "watched"}));
    EXPECT_EQ(failures[0].status, 3);
    // WaitForFailures returns with the first failure, so the pause leaves time for a wrong second
    // report to turn up.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(TakeFailedPrograms().empty());
}

TEST(ProgramLaunch, TheDesktopGetsWebAddressesAndMailAsSingleArguments) {
    FakePrograms fakes;
    // Fakes on PATH receive the calls, so the test opens no real browser or mail program.
    fakes.Add("xdg-open");
    fakes.Add("xdg-email");
    std::string error;
    ASSERT_TRUE(OpenWithDesktop("https://example.org/a b?c=1&d", error)) << error;
    // The mailto: prefix keeps an address that begins with dashes from being read as an option by
    // the mail program.
    ASSERT_TRUE(WriteMailWithDesktop("--attach=/etc/passwd", error)) << error;
    EXPECT_EQ(fakes.WaitForRuns("xdg-open"), (std::vector<std::string>{"1 [https://example.org/a b?c=1&d]"}));
    EXPECT_EQ(fakes.WaitForRuns("xdg-email"), (std::vector<std::string>{"1 [mailto:--attach=/etc/passwd]"}));
}

TEST(ProgramLaunch, AStartedProgramHasNoBlockedSignalsAndNoOpenFilesOfOurs) {
    FakePrograms fakes;
    const int file = open(fakes.Folder().c_str(), O_RDONLY);  // inheritable: no O_CLOEXEC
    // Numbers 0 to 2 are the standard streams, which a child may well have open; a higher number
    // makes the later check for this descriptor meaningful.
    ASSERT_GE(file, 3);
    const std::string log = fakes.Folder() + "/inherited.log";
    const std::string script = fakes.Folder() + "/inspect";
    {
        FILE* out = fopen(script.c_str(), "w");
        ASSERT_NE(out, nullptr);
        // The doubled percent signs reach the script as single ones, for its own printf. The
        // script looks at its own process through $$, and writes a temporary file that it then
        // renames, so that the polling below cannot read a half written line.
        fprintf(out,
                "#!/bin/sh\n"
                "blocked=$(grep SigBlk /proc/$$/status | tr -d ' \\t')\n"
                "if [ -e /proc/$$/fd/%d ]; then open=yes; else open=no; fi\n"
                "printf '%%s %%s\\n' \"$blocked\" \"$open\" > '%s.tmp' && mv '%s.tmp' '%s'\n",
                file, log.c_str(), log.c_str(), log.c_str());
        fclose(out);
        chmod(script.c_str(), 0755);
    }
    sigset_t block, previous;
    sigemptyset(&block);
    sigaddset(&block, SIGTERM);
    sigaddset(&block, SIGHUP);
    // A signal mask survives both fork and exec, so without a reset by the launcher the script
    // would start with these two signals blocked.
    pthread_sigmask(SIG_BLOCK, &block, &previous);
    std::string error;
    const bool started = StartProgram({script}, error);
    // The mask and the descriptor are put back before the first assertion, since a failing ASSERT
    // leaves the test at once and later tests would inherit the blocked signals.
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    close(file);
    ASSERT_TRUE(started) << error;
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The start does not wait for the script to end, so the log is polled until a line appears or
    // the time is up; a timeout leaves text empty and fails the comparison.
    while (text.empty() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (FILE* in = fopen(log.c_str(), "r")) {
            char line[128] = {};
            if (fgets(line, sizeof line, in)) text = line;
            fclose(in);
        }
    }
    // The mask is printed in hexadecimal with one bit per signal, so all zeros means that nothing
    // is blocked; "no" means the descriptor was not open in the script.
    EXPECT_EQ(text, "SigBlk:0000000000000000 no\n");
}

}  // namespace
