// volsim against the session server program on the loopback network: it searches as the
// join dialog says, finds volserve, connects and logs in, all written to its client log;
// when volserve goes, the session is lost and volsim flies on against its in-process server.

#include "tests/app/volsim/trace_rows.h"
#include "tests/support/process.h"
#include "tests/support/temp_folder.h"
#include "tests/support/volserve_process.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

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
                // In once the server has admitted her (a slow start may have its first
                // connection closed for want of a login; her client connects again).
                if (!aliceIn.load() && server.Output().find("alice has been admitted as a Flyer.") != std::string::npos)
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

namespace {

// The frame of the last whole trace line, -1 before the first.
long LastTraceFrame(const std::string& out) {
    const size_t end = out.rfind('\n');
    if (end == std::string::npos || end == 0) return -1;
    const size_t start = out.rfind('\n', end - 1);
    const size_t from = start == std::string::npos ? 0 : start + 1;
    if (from >= end || out[from] < '0' || out[from] > '9') return -1;
    return std::strtol(out.c_str() + from, nullptr, 10);
}

// One pilot's program folder, script, log folder and run.
struct RestartPilot {
    std::string name;
    TempFolder program, logs;
    std::string script;
    std::atomic<pid_t> pid {0};
    std::atomic<bool> launched {false};
    std::mutex outLock;
    std::string out;  // what the run printed so far (under outLock)
    ProcessResult run;

    RestartPilot(std::string own, long chooseFrame) : name(std::move(own)) {
        std::filesystem::copy(VOLSIM_DATA, program.Path(), std::filesystem::copy_options::recursive);
        program.Write("VL.INI", "[Main]\nShowHintsOnStart=0\nShowControlPanelOnStart=0\nInterfaceComm=none\n");
        script = program.Write("script.txt", "answer dialog \"Join Skyfair\" ok name=" + name +
                                                 " password= lan=0 address=127.0.0.1\n"
                                                 "answer dialog \"Select Interface Port\" ok port=none\n"
                                                 "answer message * ok repeat\n"
                                                 "frame " + std::to_string(chooseFrame) + " when joined: 42001\n");
    }
    std::string Out() {
        std::lock_guard<std::mutex> lock(outLock);
        return out;
    }
    // The players submenu's names in the last whole trace line.
    std::string Players() {
        const std::vector<TraceRow> rows = ParseTrace(Out());
        return rows.empty() ? std::string() : rows.back().players;
    }
};

// volserve's lines are its time stamp, a blank and the server's line.
bool Admitted(const std::string& served, const std::string& name) {
    return served.find(" " + name + " has been admitted as a Flyer.\n") != std::string::npos;
}

}  // namespace

// The session server restarts under two pilots: alice flies the trainer in the first session,
// bob flies nothing there. Both lose the session, fly on against their in-process servers and
// find the new server on the same port. There alice, who flies nothing now, announces no
// aircraft: bob never lists her again, while alice sees the trainer bob flies in the new
// session. Before, alice's client answered bob's Join with her old aircraft at its old place,
// a phantom that bob's new trainer spawned into. The test waits on the server's lines and on
// the players column of the runs' traces.
TEST(VolsimSession, AfterTheServerRestartsAPilotWhoFliesNothingAnnouncesNoAircraft) {
    constexpr int kTimeoutSeconds = 240;
    // bob chooses the trainer at this frame, but only once joined: he is held before it until
    // the first server is gone, so he flies in the second session only.
    constexpr long kBobChooseFrame = 3000;
    constexpr long kBobHoldFrame = kBobChooseFrame - 200;
    TempFolder serverFolder;
    serverFolder.Write("VLMP.INI", "[Main]\r\nUpdateFrequency=150\r\nNumberPlayers=4\r\n");
    serverFolder.Write("server.ctl", "default\\default.sce\ntrainer.3dm\n");
    auto first = std::make_unique<VolserveRun>(VOLSERVE_PATH, serverFolder.Path(), kTimeoutSeconds + 30);
    const uint16_t port = first->WaitForPort();
    ASSERT_NE(port, 0) << first->Join().err;
    std::unique_ptr<VolserveRun> second;

    RestartPilot alice("alice", 300), bob("bob", kBobChooseFrame);
    const char* before = std::getenv("TMPDIR");
    const std::string savedTmp = before ? before : "";
    setenv("VOLANTIS_TEST_NETWORK", "loopback", 1);
    setenv("VOLANTIS_SESSION_PORT", std::to_string(port).c_str(), 1);

    // 0: both in the first session until bob lists alice's trainer; 1: the first server is
    // stopped; 2: the second runs, until alice lists bob's trainer; 3: both told to end.
    std::mutex stepLock;
    int phase = 0;
    bool bobHeld = false;
    bool secondListens = false;
    auto advance = [&] {
        std::lock_guard<std::mutex> lock(stepLock);
        if (phase == 0 && Admitted(first->Output(), "alice") && Admitted(first->Output(), "bob") &&
            bob.Players() == "alice") {
            first->Stop();
            phase = 1;
        }
        if (phase == 1 && first->Ended()) {
            second = std::make_unique<VolserveRun>(VOLSERVE_PATH, serverFolder.Path(), kTimeoutSeconds, port);
            phase = 2;
            if (bobHeld) {
                kill(bob.pid.load(), SIGCONT);
                bobHeld = false;
            }
        }
        if (phase < 2 && !bobHeld && bob.pid.load() > 0 && LastTraceFrame(bob.Out()) >= kBobHoldFrame) {
            kill(bob.pid.load(), SIGSTOP);
            bobHeld = true;
        }
        if (phase == 2 && second) {
            const std::string served = second->Output();
            secondListens = secondListens || VolservePort(served) == port;
            if (Admitted(served, "alice") && Admitted(served, "bob") && alice.Players() == "bob") {
                phase = 3;
                for (RestartPilot* pilot : {&alice, &bob}) kill(pilot->pid.load(), SIGTERM);
            }
        }
    };

    std::vector<std::thread> runs;
    for (RestartPilot* pilot : {&alice, &bob}) {
        // Each run's own log folder (TMPDIR) goes with its environment.
        setenv("TMPDIR", pilot->logs.Path().c_str(), 1);
        runs.emplace_back([&, pilot] {
            pilot->run = RunProcess(
                VOLSIM_PATH,
                {"--root", pilot->program.Path(), "--script", pilot->script, "--frames", "1000000", "--fixed-step-ms",
                 "16", "--trace"},
                [&, pilot](pid_t pid, const std::string& out) {
                    pilot->pid.store(pid);
                    pilot->launched.store(true);
                    {
                        std::lock_guard<std::mutex> lock(pilot->outLock);
                        pilot->out = out;
                    }
                    advance();
                },
                kTimeoutSeconds);
            pilot->launched.store(true);
        });
        while (!pilot->launched.load()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    for (std::thread& run : runs) run.join();
    if (before) setenv("TMPDIR", savedTmp.c_str(), 1); else unsetenv("TMPDIR");
    unsetenv("VOLANTIS_SESSION_PORT");
    {
        std::lock_guard<std::mutex> lock(stepLock);
        if (bobHeld) kill(bob.pid.load(), SIGCONT);
    }
    first->Stop();
    const ProcessResult& servedFirst = first->Join();
    ProcessResult servedSecond;
    if (second) {
        second->Stop();
        servedSecond = second->Join();
    }

    ASSERT_EQ(phase, 3) << "phase " << phase << "\nfirst server:\n" << servedFirst.out << "\nsecond server:\n"
                        << servedSecond.out << servedSecond.err;
    EXPECT_TRUE(secondListens) << servedSecond.out;
    for (RestartPilot* pilot : {&alice, &bob}) {
        EXPECT_EQ(pilot->run.status, 0) << pilot->name << pilot->run.err;
        EXPECT_FALSE(pilot->run.timedOut) << pilot->name;
    }
    // Every admitted participant is named: the join lines carry the name it logged in with.
    for (const std::string& served : {servedFirst.out, servedSecond.out}) {
        EXPECT_TRUE(Admitted(served, "alice")) << served;
        EXPECT_TRUE(Admitted(served, "bob")) << served;
        EXPECT_EQ(served.find("  has been admitted"), std::string::npos) << served;
    }

    // bob's players: alice while the first session lasts, then (the session lost, the list
    // emptied) never again, and no participant without a name.
    const std::vector<TraceRow> rows = ParseTrace(bob.run.out);
    bool sawAlice = false, emptied = false;
    for (const TraceRow& row : rows) {
        if (!sawAlice) {
            sawAlice = row.players == "alice";
            continue;
        }
        if (!emptied) {
            emptied = row.players.empty();
            continue;
        }
        EXPECT_EQ(row.players.find("alice"), std::string::npos) << "frame " << row.frame << ": " << row.players;
        EXPECT_TRUE(row.players.empty()) << "frame " << row.frame << ": " << row.players;
    }
    EXPECT_TRUE(sawAlice);
    EXPECT_TRUE(emptied);
    // alice saw bob's trainer only in the second session, and no one else.
    for (const TraceRow& row : ParseTrace(alice.run.out))
        EXPECT_TRUE(row.players.empty() || row.players == "bob") << "frame " << row.frame << ": " << row.players;
}
