// volsim against the session server program on the loopback network: it searches as the
// join dialog says, finds volserve, connects and logs in, all written to its client log;
// when volserve goes, the session is lost and volsim flies on against its in-process server.

#include "tests/support/process.h"
#include "tests/support/temp_folder.h"
#include "tests/support/volserve_process.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

// Every client log file below folder, read whole.
std::string ClientLogs(const std::string& folder) {
    std::string all;
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".log") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        all += text.str();
    }
    return all;
}

}  // namespace

TEST(VolsimSession, FindsTheSessionServerLogsInAndFallsBackWhenItGoes) {
    TempFolder program, serverFolder, logs;
    std::filesystem::copy(VOLSIM_DATA, program.Path(), std::filesystem::copy_options::recursive);
    program.Write("VL.INI", "[Main]\nInterfaceComm=none\n");
    serverFolder.Write("VLMP.INI", "[Main]\r\nUpdateFrequency=150\r\nNumberPlayers=4\r\n");
    serverFolder.Write("server.ctl", "default\\default.sce\ntrainer.3dm\n");

    VolserveRun server(VOLSERVE_PATH, serverFolder.Path(), 120);
    const uint16_t port = server.WaitForPort();
    ASSERT_NE(port, 0) << server.Join().err;

    // The test run's search stays on the loopback network (127.255.255.255).
    const char* before = std::getenv("TMPDIR");
    const std::string savedTmp = before ? before : "";
    setenv("TMPDIR", logs.Path().c_str(), 1);
    setenv("VOLANTIS_TEST_NETWORK", "loopback", 1);
    setenv("VOLANTIS_SESSION_PORT", std::to_string(port).c_str(), 1);
    const std::string script = program.Write(
        "script.txt", "answer dialog \"Join Skyfair\" ok name=alice password=pw lan=1\n"
                      "answer message \"Scene Not Found\" ok repeat\n"
                      "answer message \"Model Not Found\" ok repeat\n");
    bool connected = false, fellBack = false;
    ProcessResult run = RunProcess(
        VOLSIM_PATH, {"--root", program.Path(), "--script", script, "--frames", "1000000", "--trace"},
        [&](pid_t pid, const std::string&) {
            const std::string log = ClientLogs(logs.Path());
            const size_t online = log.find("Connected to server.  Host enumeration stopped.");
            if (!connected && online != std::string::npos &&
                log.find("Server assigned ID", online) != std::string::npos) {
                connected = true;
                // The server goes: the simulator's session is lost.
                server.Stop();
            }
            if (connected && !fellBack && log.find("Disconnected from server") != std::string::npos) {
                fellBack = true;
                kill(pid, SIGTERM);
            }
        },
        60);
    unsetenv("VOLANTIS_SESSION_PORT");
    if (before) setenv("TMPDIR", savedTmp.c_str(), 1); else unsetenv("TMPDIR");
    server.Stop();
    const ProcessResult& served = server.Join();

    const std::string log = ClientLogs(logs.Path());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(connected) << log;
    EXPECT_TRUE(fellBack) << log;
    EXPECT_NE(log.find("Connecting to local server (searches the local subnet)"), std::string::npos);
    EXPECT_NE(log.find("Got MazeServer config settings"), std::string::npos);
    EXPECT_EQ(served.status, 0) << served.err;
    EXPECT_NE(served.out.find("alice has been admitted as a Flyer."), std::string::npos) << served.out;
}

// A second pilot tries a server that takes one: volsim is told the server is full, ends the
// connection and says it is no longer connected (it used to show "Connected -
// Initializing..." for ever). The test waits on the pilots' logs and status lines.
TEST(VolsimSession, APilotWhoTriesAFullServerIsToldAndDisconnects) {
    TempFolder alice, bob, serverFolder, aliceLogs, bobLogs;
    for (TempFolder* program : {&alice, &bob}) {
        std::filesystem::copy(VOLSIM_DATA, program->Path(), std::filesystem::copy_options::recursive);
        program->Write("VL.INI", "[Main]\nShowHintsOnStart=0\nShowControlPanelOnStart=0\nInterfaceComm=none\n");
    }
    serverFolder.Write("VLMP.INI", "[Main]\r\nUpdateFrequency=150\r\nNumberPlayers=1\r\n");
    serverFolder.Write("server.ctl", "default\\default.sce\ntrainer.3dm\n");
    VolserveRun server(VOLSERVE_PATH, serverFolder.Path(), 150);
    const uint16_t port = server.WaitForPort();
    ASSERT_NE(port, 0) << server.Join().err;

    const char* before = std::getenv("TMPDIR");
    const std::string savedTmp = before ? before : "";
    setenv("VOLANTIS_TEST_NETWORK", "loopback", 1);
    setenv("VOLANTIS_SESSION_PORT", std::to_string(port).c_str(), 1);
    auto scriptFor = [](TempFolder& program, const std::string& name) {
        return program.Write("script.txt", "answer dialog \"Join Skyfair\" ok name=" + name +
                                               " password= lan=0 address=127.0.0.1\n"
                                               "answer dialog \"Select Interface Port\" ok port=none\n"
                                               "answer message * ok repeat\n");
    };
    const std::string aliceScript = scriptFor(alice, "alice"), bobScript = scriptFor(bob, "bob");

    // alice takes the one place and flies on until bob is done.
    std::atomic<bool> aliceIn {false}, bobDone {false}, aliceTold {false};
    std::atomic<pid_t> alicePid {0};
    setenv("TMPDIR", aliceLogs.Path().c_str(), 1);
    ProcessResult aliceRun;
    std::thread first([&] {
        aliceRun = RunProcess(
            VOLSIM_PATH, {"--root", alice.Path(), "--script", aliceScript, "--frames", "1000000", "--fixed-step-ms", "16"},
            [&](pid_t pid, const std::string&) {
                alicePid.store(pid);
                if (!aliceIn.load() && ClientLogs(aliceLogs.Path()).find("Server assigned ID") != std::string::npos)
                    aliceIn.store(true);
                // Once: a second signal ends the run at once.
                if (bobDone.load() && !aliceTold.exchange(true)) kill(pid, SIGTERM);
            },
            120);
        aliceIn.store(true);  // ended: bob goes on either way
    });
    while (!aliceIn.load()) std::this_thread::sleep_for(std::chrono::milliseconds(5));

    setenv("TMPDIR", bobLogs.Path().c_str(), 1);
    bool toldFull = false, connected = false, disconnected = false;
    ProcessResult bobRun = RunProcess(
        VOLSIM_PATH,
        {"--root", bob.Path(), "--script", bobScript, "--frames", "1000000", "--fixed-step-ms", "16", "--trace"},
        [&](pid_t pid, const std::string& out) {
            const std::string log = ClientLogs(bobLogs.Path());
            connected = connected || log.find("Connected to server.  Host enumeration stopped.") != std::string::npos;
            toldFull = toldFull || log.find("Server is full.") != std::string::npos;
            const size_t full = out.find("Failed to Connect - Retrying");
            if (disconnected) return;  // told to end once
            disconnected = toldFull && full != std::string::npos && log.find("Intentional disconnect.") != std::string::npos;
            if (disconnected) kill(pid, SIGTERM);
        },
        90);
    bobDone.store(true);
    first.join();
    unsetenv("VOLANTIS_SESSION_PORT");
    if (before) setenv("TMPDIR", savedTmp.c_str(), 1); else unsetenv("TMPDIR");
    server.Stop();
    const ProcessResult& served = server.Join();

    const std::string bobLog = ClientLogs(bobLogs.Path());
    EXPECT_TRUE(connected) << bobLog;
    EXPECT_TRUE(toldFull) << bobLog;
    EXPECT_TRUE(disconnected) << bobLog << bobRun.err;
    EXPECT_EQ(bobRun.status, 0) << bobRun.err;
    EXPECT_FALSE(bobRun.timedOut);
    EXPECT_NE(served.out.find("alice has been admitted as a Flyer."), std::string::npos) << served.out;
    EXPECT_NE(served.out.find("Maximum Players Exceeded"), std::string::npos) << served.out;
}
