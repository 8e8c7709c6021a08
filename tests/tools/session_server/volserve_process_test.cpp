// volserve as a process: it prints its port, answers the host search, and stops through
// SIGTERM or SIGINT with status 0; bad files and options end it with a message.

#include "tests/support/process.h"
#include "tests/support/temp_folder.h"
#include "tests/support/volserve_process.h"
#include "tests/tools/session_server/pilot.h"

#include <gtest/gtest.h>

#include <csignal>

using namespace pilot_test;

namespace {

void Configure(const TempFolder& folder) {
    folder.Write("VLMP.INI", "[Main]\r\nUpdateFrequency=150\r\nNumberPlayers=4\r\n");
    folder.Write("server.ctl", "default.sce\ntrainer.3dm\n");
}

}  // namespace

// Each signal gets a process and a folder of its own. The search runs in the callback, while the
// server is alive, and the checks follow once it has ended.
TEST(VolserveProcess, AnswersTheSearchAndStopsOnASignal) {
    for (int signal : {SIGTERM, SIGINT}) {
        TempFolder folder;
        Configure(folder);
        size_t found = 0;
        bool signalled = false;
        ProcessResult run = RunProcess(
            VOLSERVE_PATH, {"--root", folder.Path(), "--port", "0"},
            [&](pid_t pid, const std::string& out) {
                const uint16_t port = VolservePort(out);
                // The callback can come before the port is printed, when the port reads as 0, and
                // again after the signal. The flag keeps the search and the signal to one time.
                if (port == 0 || signalled) return;
                // The queue and the options are declared before the client, so they outlive it.
                PacketQueue queue;
                ConnectionOptions options;
                options.sessionPort = port;
                options.searchRepeatMs = 100;
                CDPlay8Client client(queue, nullptr, Seconds, options);
                if (client.Init() == kNetOk && client.EnumerateHosts("127.0.0.1") == kNetOk)
                    WaitFor([] {}, [&] { return client.FoundHostCount() > 0; }, 10.0);
                found = client.FoundHostCount();
                signalled = true;
                // The signal is sent even when the search failed. The process then still ends, and
                // the failure shows as a found count of 0.
                kill(pid, signal);
            },
            60);
        // Status 0 shows that the server handled the signal and left by itself, as the default
        // action would have killed it.
        EXPECT_EQ(run.status, 0) << run.err;
        // The search repeats every 100 ms, so the same server may answer several times and must
        // still count as one host.
        EXPECT_EQ(found, 1u);
        EXPECT_NE(run.out.find("Scenery: default.sce"), std::string::npos) << run.out;
        EXPECT_NE(run.out.find("Aircraft: trainer.3dm"), std::string::npos) << run.out;
        EXPECT_NE(run.out.find("Stopped."), std::string::npos) << run.out;
    }
}

// The exit status tells the causes apart: 1 for files the server cannot run with, 2 for a bad
// command line.
TEST(VolserveProcess, BadFilesAndOptionsEndItWithAMessage) {
    TempFolder folder;
    ProcessResult run = RunProcess(VOLSERVE_PATH, {"--root", folder.Path(), "--port", "0"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("server.ctl cannot be read"), std::string::npos) << run.err;

    // A value the server does not run with is refused naming the file and the key.
    for (const char* ini : {"[Main]\r\nUpdateFrequency=0\r\n", "[Main]\r\nUpdateFrequency=70000\r\n",
                            "[Main]\r\nNumberPlayers=33\r\n"}) {
        TempFolder configured;
        Configure(configured);
        // Only the settings are replaced. The server.ctl from Configure stays valid, so the
        // refusal must come from the INI value.
        configured.Write("VLMP.INI", ini);
        run = RunProcess(VOLSERVE_PATH, {"--root", configured.Path(), "--port", "0"});
        EXPECT_EQ(run.status, 1) << ini;
        // "[Main]" and its line end take 8 characters, so the key runs from there to the equals
        // sign: for UpdateFrequency that is at 23, which gives 15 characters.
        const std::string key = std::string(ini).substr(8, std::string(ini).find('=') - 8);
        EXPECT_NE(run.err.find(configured.File("VLMP.INI") + ": [Main] " + key), std::string::npos) << run.err;
    }

    // No folder is given, yet the message is about the option and not about a missing file.
    run = RunProcess(VOLSERVE_PATH, {"--bogus"});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("unknown option --bogus"), std::string::npos) << run.err;

    // Help was asked for, so it goes to standard output with status 0, while refusals go to the
    // error output.
    run = RunProcess(VOLSERVE_PATH, {"--help"});
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("Usage: volserve"), std::string::npos);
}
