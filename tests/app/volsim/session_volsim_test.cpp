// volsim against the session server program on the loopback network: it searches as the
// join dialog says, finds volserve, connects and logs in, all written to its client log;
// when volserve goes, the session is lost and volsim flies on against its in-process server.
// A server killed and started again is found again; a server that never answers the login
// readably is left, and the search goes on.

#include "net/protocol.h"
#include "net/server_host.h"
#include "tests/app/volsim/client_logs.h"
#include "tests/app/volsim/loopback_run_environment.h"
#include "tests/app/volsim/trace_rows.h"
#include "tests/support/process.h"
#include "tests/support/temp_folder.h"
#include "tests/support/volserve_process.h"
#include "tests/tools/session_server/pilot.h"
#include "tests/tools/session_server/reconnecting_machine.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <sstream>
#include <thread>
#include <vector>

namespace {

// A pilot's program folder for a run against the server at 127.0.0.1: the settings and the
// script, which joins with name and password and answers every message; returns the script.
std::string PilotProgramFolder(TempFolder& program, const std::string& name, const std::string& password) {
    std::filesystem::copy(VOLSIM_DATA, program.Path(), std::filesystem::copy_options::recursive);
    program.Write("VL.INI", "[Main]\nShowHintsOnStart=0\nShowControlPanelOnStart=0\nInterfaceComm=none\n");
    return program.Write("script.txt", "answer dialog \"Join Skyfair\" ok name=" + name + " password=" + password +
                                           " lan=0 address=127.0.0.1\n"
                                           "answer dialog \"Select Interface Port\" ok port=none\n"
                                           "answer message * ok repeat\n");
}

// What a scripted run showed: its dialog records on the error output, one
// "script: message "TITLE": TEXT" each (a text may hold line ends).
std::vector<std::string> ShownMessages(const std::string& err) {
    const std::string mark = "script: message \"";
    std::vector<std::string> shown;
    for (size_t at = err.find(mark); at != std::string::npos;) {
        const size_t next = err.find(mark, at + mark.size());
        shown.push_back(err.substr(at + mark.size(), next == std::string::npos ? std::string::npos : next - at - mark.size()));
        at = next;
    }
    return shown;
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
// Initializing..." for ever), and when it tries again. Either the simulator sees the
// connection accepted and then ends it on the full server's word (the log says "Intentional
// disconnect."), or, when its main loop was held up, the server has ended it before the
// simulator saw it accepted (the search ends there). A full server frees a place by itself:
// the pilot tried again only after three minutes (admitted 44 s and 86 s after the place
// freed, in two runs). Now he tries again 10 s later, as the log says, is told only once
// however often he meets the full server, and is admitted within 20 s of the first pilot's
// leaving. The test waits on the pilots' logs, bob's status line and the server's lines.
TEST(VolsimSession, APilotRefusedByAFullServerIsToldOnceAndAdmittedSoonAfterAPlaceFrees) {
    constexpr double kAdmittedWithinSeconds = 20.0;
    TempFolder alice, bob, serverFolder, aliceLogs, bobLogs;
    for (TempFolder* program : {&alice, &bob}) {
        std::filesystem::copy(VOLSIM_DATA, program->Path(), std::filesystem::copy_options::recursive);
        program->Write("VL.INI", "[Main]\nShowHintsOnStart=0\nShowControlPanelOnStart=0\nInterfaceComm=none\n");
    }
    serverFolder.Write("VLMP.INI", "[Main]\r\nUpdateFrequency=150\r\nNumberPlayers=1\r\n");
    serverFolder.Write("server.ctl", "default\\default.sce\ntrainer.3dm\n");
    VolserveRun server(VOLSERVE_PATH, serverFolder.Path(), 200);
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
    const std::string aliceIn = "alice has been admitted as a Flyer.", bobIn = "bob has been admitted as a Flyer.";

    // alice takes the one place and flies on until bob has been refused.
    std::atomic<bool> aliceAdmitted {false}, aliceLeaves {false}, aliceTold {false};
    setenv("TMPDIR", aliceLogs.Path().c_str(), 1);
    ProcessResult aliceRun;
    std::thread first([&] {
        aliceRun = RunProcess(
            VOLSIM_PATH, {"--root", alice.Path(), "--script", aliceScript, "--frames", "1000000"},
            [&](pid_t pid, const std::string&) {
                // In once the server has admitted her (a slow start may have its first
                // connection closed for want of a login; her client connects again).
                if (!aliceAdmitted.load() && server.Output().find(aliceIn) != std::string::npos) aliceAdmitted.store(true);
                // Once: a second signal ends the run at once.
                if (aliceLeaves.load() && !aliceTold.exchange(true)) kill(pid, SIGTERM);
            },
            150);
        aliceAdmitted.store(true);  // ended: bob goes on either way
    });
    while (!aliceAdmitted.load()) std::this_thread::sleep_for(std::chrono::milliseconds(5));

    // bob is refused, told, and waits for the next try; then alice leaves, and the place she
    // leaves is bob's once the server has it free. His run keeps the real clock (no fixed
    // step), the clock a pilot's retry runs on: on a busy machine a fixed step per frame
    // would stretch his 10 s.
    setenv("TMPDIR", bobLogs.Path().c_str(), 1);
    bool toldFull = false, disconnected = false, admitted = false;
    std::optional<std::chrono::steady_clock::time_point> freedAt;
    double secondsToAdmission = -1.0;
    ProcessResult bobRun = RunProcess(
        VOLSIM_PATH,
        {"--root", bob.Path(), "--script", bobScript, "--frames", "1000000", "--trace"},
        [&](pid_t pid, const std::string& out) {
            if (admitted) return;  // told to end once
            const std::string log = ClientLogs(bobLogs.Path());
            toldFull = toldFull || log.find("The server refused the connection: the server is full (reason 3).") !=
                                       std::string::npos;
            if (!disconnected) {
                disconnected = toldFull && out.find("Failed to Connect - Retrying") != std::string::npos &&
                               log.find("Will try again in 10 seconds.") != std::string::npos;
                if (disconnected) aliceLeaves.store(true);
                return;
            }
            const std::string served = server.Output();
            const size_t in = served.find(aliceIn);
            if (!freedAt && in != std::string::npos && served.find("Removing player DPNID", in) != std::string::npos)
                freedAt = std::chrono::steady_clock::now();
            if (freedAt && served.find(bobIn) != std::string::npos) {
                admitted = true;
                secondsToAdmission = std::chrono::duration<double>(std::chrono::steady_clock::now() - *freedAt).count();
                kill(pid, SIGTERM);
            }
        },
        150);
    aliceLeaves.store(true);
    first.join();
    unsetenv("VOLANTIS_SESSION_PORT");
    if (before) setenv("TMPDIR", savedTmp.c_str(), 1); else unsetenv("TMPDIR");
    server.Stop();
    const ProcessResult& served = server.Join();

    const std::string bobLog = ClientLogs(bobLogs.Path());
    EXPECT_TRUE(toldFull) << bobLog;
    EXPECT_TRUE(disconnected) << bobLog << bobRun.err;
    // Seen accepted, the connection was ended by the simulator.
    if (const size_t connected = bobLog.find("Connected to server.  Host enumeration stopped.");
        connected != std::string::npos && connected < bobLog.find("The server refused the connection: the server is full")) {
        EXPECT_NE(bobLog.find("Intentional disconnect."), std::string::npos) << bobLog;
    }
    EXPECT_EQ(bobLog.find("Will try again in 3 minutes."), std::string::npos) << bobLog;
    ASSERT_TRUE(admitted) << bobLog << served.out;
    EXPECT_LE(secondsToAdmission, kAdmittedWithinSeconds) << bobLog << served.out;
    RecordProperty("SecondsFromTheFreedPlaceToTheAdmission", static_cast<int>(secondsToAdmission));
    std::printf("bob was admitted %.1f s after alice's place freed\n", secondsToAdmission);
    // Told once, however often the full server was met.
    size_t told = 0;
    for (const std::string& shown : ShownMessages(bobRun.err))
        if (shown.rfind("Sever Connection Error\"", 0) == 0) ++told;
    EXPECT_EQ(told, 1u) << bobRun.err;
    EXPECT_EQ(bobRun.status, 0) << bobRun.err;
    EXPECT_FALSE(bobRun.timedOut);
    EXPECT_NE(served.out.find("Maximum Players Exceeded"), std::string::npos) << served.out;
}

namespace {

// The frame of the last whole trace line, -1 before the first.
long LastTraceFrame(const std::string& out) {
    const std::optional<TraceRow> row = LastTraceRow(out);
    return row ? row->frame : -1;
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

namespace {

// The status line shows the connection's progress until the pilot has joined.
bool JoinedStatus(const std::string& status) {
    for (const char* connecting :
         {"Connecting to Skyfair Server...", "Failed to Connect - Retrying", "Connected - Initializing..."})
        if (status.rfind(connecting, 0) == 0) return false;
    return true;
}

size_t Occurrences(const std::string& text, const std::string& what) {
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++count;
    return count;
}

}  // namespace

// volserve is killed under a pilot flying the trainer (its peers hear nothing) and started
// again on its port. The pilot's client gives the silent server up within about 10 s,
// searches again 10 s later and is admitted on its first connection: it sends nothing but
// its login until the server's reply admits it, so the server refuses nobody. Before, the
// flying pilot's positions went out before the login, the server refused the client as a
// bad one ("out of date"), and only a later attempt got in, about 40 s after the restart.
// The test waits on the pilot's trace and the servers' lines.
TEST(VolsimSession, AFlyingPilotIsBackSoonAfterTheServerIsKilledAndStartedAgain) {
    constexpr int kTimeoutSeconds = 180;
    // The server given up (10 s at most), the next search 10 s later, a connect and the
    // login, with room for a busy machine.
    constexpr double kBackWithinSeconds = 30.0;
    TempFolder serverFolder;
    serverFolder.Write("VLMP.INI", "[Main]\r\nUpdateFrequency=150\r\nNumberPlayers=4\r\n");
    serverFolder.Write("server.ctl", "default\\default.sce\ntrainer.3dm\n");
    auto first = std::make_unique<VolserveRun>(VOLSERVE_PATH, serverFolder.Path(), kTimeoutSeconds);
    const uint16_t port = first->WaitForPort();
    ASSERT_NE(port, 0) << first->Join().err;
    std::unique_ptr<VolserveRun> second;

    RestartPilot alice("alice", 300);
    const char* before = std::getenv("TMPDIR");
    const std::string savedTmp = before ? before : "";
    setenv("TMPDIR", alice.logs.Path().c_str(), 1);
    setenv("VOLANTIS_TEST_NETWORK", "loopback", 1);
    setenv("VOLANTIS_SESSION_PORT", std::to_string(port).c_str(), 1);

    // 0: until alice flies the trainer in the first session; 1: the first server killed;
    // 2: the second started, until it admits alice; 3: alice told to end.
    int phase = 0;
    std::chrono::steady_clock::time_point restarted;
    double backAfter = -1.0;
    alice.run = RunProcess(
        VOLSIM_PATH,
        // The program clock, not a fixed step: the time-outs and the retry run in real time.
        {"--root", alice.program.Path(), "--script", alice.script, "--frames", "1000000", "--trace"},
        [&](pid_t pid, const std::string& out) {
            if (phase == 0) {
                const std::optional<TraceRow> row = LastTraceRow(out);
                if (row && row->hasModel && JoinedStatus(row->status) && Admitted(first->Output(), "alice")) {
                    first->Kill();
                    phase = 1;
                }
            }
            if (phase == 1 && first->Ended()) {
                second = std::make_unique<VolserveRun>(VOLSERVE_PATH, serverFolder.Path(), kTimeoutSeconds, port);
                restarted = std::chrono::steady_clock::now();
                phase = 2;
            }
            if (phase == 2 && Admitted(second->Output(), "alice")) {
                backAfter = std::chrono::duration<double>(std::chrono::steady_clock::now() - restarted).count();
                phase = 3;
                kill(pid, SIGTERM);
            }
        },
        kTimeoutSeconds);
    unsetenv("VOLANTIS_SESSION_PORT");
    if (before) setenv("TMPDIR", savedTmp.c_str(), 1); else unsetenv("TMPDIR");
    first->Stop();
    first->Join();
    ProcessResult servedSecond;
    if (second) {
        second->Stop();
        servedSecond = second->Join();
    }

    const std::string log = ClientLogs(alice.logs.Path());
    ASSERT_EQ(phase, 3) << "phase " << phase << "\nsecond server:\n" << servedSecond.out << "\nclient log:\n" << log;
    EXPECT_EQ(alice.run.status, 0) << alice.run.err;
    EXPECT_LE(backAfter, kBackWithinSeconds) << servedSecond.out << log;
    // One connection, admitted: no refusal, and no "out of date" at the pilot's end. The
    // client log holds the in-process server's lines too: flown against while the session
    // was lost, it refused the client for a position that came before the login.
    EXPECT_EQ(Occurrences(servedSecond.out, "Adding player DPNID"), 1u) << servedSecond.out;
    EXPECT_EQ(servedSecond.out.find("Rejecting client"), std::string::npos) << servedSecond.out;
    EXPECT_EQ(servedSecond.out.find("before the login"), std::string::npos) << servedSecond.out;
    EXPECT_EQ(log.find("Rejecting client"), std::string::npos) << log;
    EXPECT_EQ(log.find("out of date"), std::string::npos) << log;
}

namespace {

// A session server that is found and takes connections, sends its configuration and
// answers the login with a reply too short to read. It counts the connections, their ends
// and what arrives.
class UnreadableReplyServer final : public INetServer {
public:
    ~UnreadableReplyServer() override {
        stop_.store(true);
        host_.Wake();
        if (thread_.joinable()) thread_.join();
        host_.Stop();
    }
    bool Start(std::string& error) {
        ServerHostOptions options;
        options.bind = NetAddress {LoopbackIpv4(), 0};
        options.maxParticipants = 4;
        if (!host_.Start(options, error)) return false;
        thread_ = std::thread([this] {
            while (!stop_.load()) {
                host_.WaitForEvents(0.05);
                host_.Pump(*this);
            }
        });
        return true;
    }
    uint16_t Port() const { return host_.Address().port; }

    int PacketReceived(uint32_t participant, const uint8_t* data, size_t size) override {
        uint16_t type = 0;
        if (DecodePacketType(data, size, type) && type == static_cast<uint16_t>(NetPacketType::ClientLogin)) {
            logins.fetch_add(1);
            Packet reply = EncodeLoginReply({});
            reply.resize(33);
            host_.SendTo(participant, reply.data(), reply.size(), true, 0);
        } else {
            others.fetch_add(1);
        }
        return 0;
    }
    void PlayerConnected(uint32_t participant) override {
        connections.fetch_add(1);
        ServerConfigData config;
        config.reliablePercent = 15;
        config.updateIntervalMs = 150;
        config.sendTimeoutMs = 150;
        const Packet packet = EncodeServerConfig(config);
        host_.SendTo(participant, packet.data(), packet.size(), true, 0);
    }
    void PlayerDisconnected(uint32_t) override { departures.fetch_add(1); }
    void SessionLost(uint32_t) override {}

    std::atomic<int> connections {0}, departures {0}, logins {0}, others {0};

private:
    CServerHost host_;
    std::atomic<bool> stop_ {false};
    std::thread thread_;
};

}  // namespace

// A server that takes the connection but answers the login with nothing readable left the
// pilot "Connected - Initializing..." for good. Now the client ends the connection 10 s
// after it was made, says so in its log, flies on against its in-process server and
// searches again 10 s later: the server sees a second connection. Meanwhile nothing but
// the login went to it. The test waits on the client log and the server's counts.
TEST(VolsimSession, ALoginReplyThatCannotBeReadEndsTheConnectionAndTheSearchGoesOn) {
    UnreadableReplyServer server;
    std::string error;
    ASSERT_TRUE(server.Start(error)) << error;
    TempFolder program, logs;
    const std::string script = PilotProgramFolder(program, "alice", "");
    const std::string gaveUp = "The server did not answer the login within 10 seconds.";
    bool told = false;
    ProcessResult run;
    {
        LoopbackRunEnvironment environment(logs.Path(), server.Port());
        run = RunProcess(
            VOLSIM_PATH, {"--root", program.Path(), "--script", script, "--frames", "1000000", "--trace"},
            [&](pid_t pid, const std::string&) {
                if (told) return;
                if (server.connections.load() >= 2 && ClientLogs(logs.Path()).find(gaveUp) != std::string::npos) {
                    told = true;
                    kill(pid, SIGTERM);
                }
            },
            120);
    }

    const std::string log = ClientLogs(logs.Path());
    ASSERT_TRUE(told) << log;
    EXPECT_EQ(run.status, 0) << run.err;
    // The first connection ended by the client, after its login and nothing else.
    EXPECT_GE(server.departures.load(), 1);
    EXPECT_GE(server.logins.load(), 1);
    EXPECT_EQ(server.others.load(), 0);
    const size_t ended = log.find(gaveUp);
    EXPECT_NE(log.find("Intentional disconnect.", ended), std::string::npos) << log;
    EXPECT_NE(log.find("Disconnected from server", ended), std::string::npos) << log;
    EXPECT_NE(log.find("Starting DirectPlaying host enumeration", ended), std::string::npos) << log;
    // The status line left "Connected - Initializing...".
    bool initializing = false, leftIt = false;
    for (const TraceRow& row : ParseTrace(run.out)) {
        if (row.status == "Connected - Initializing...") initializing = true;
        else if (initializing) leftIt = true;
    }
    EXPECT_TRUE(initializing);
    EXPECT_TRUE(leftIt);
}


namespace {

// What a refused pilot sees: one case per refusal, the server's settings and the pilot's
// password.
struct RefusalCase {
    const char* name;
    const char* settings;     // VLMP.INI
    bool placeTaken;          // another pilot holds the one place first
    const char* password;     // the pilot's
    const char* cause;        // named on the status line and in the log
    const char* messageNeedle;
    const char* refusedLine;  // volserve's line of the refusal
    bool passesByItself;      // tried again 10 s later (else a whole round, 3 minutes, later)
};

void PrintTo(const RefusalCase& c, std::ostream* out) { *out << c.name; }

class VolsimRefusal : public ::testing::TestWithParam<RefusalCase> {};

// The flown model's jumps of more than 20 m from one frame to the next that land it within
// 3 m of where it started: the trainer put back on the runway (it flies under 3 m a frame).
size_t JumpsBackToTheStart(const std::vector<TraceRow>& rows, const std::array<double, 3>& start) {
    size_t jumps = 0;
    for (size_t i = 1; i < rows.size(); ++i)
        if (rows[i - 1].hasModel && rows[i].hasModel && Distance(rows[i - 1].position, rows[i].position) > 20.0 &&
            Distance(rows[i].position, start) < 3.0)
            ++jumps;
    return jumps;
}

}  // namespace

// A server that refuses the pilot: both passwords set and a wrong one given (meant as the
// flyer's or as the spectator's), or its one place taken. The pilot opens the trainer and
// holds full throttle. Every retry used to put his aircraft back on the runway (the attempt
// and the fall-back reset the scene), and the search came back about every 11 s though the
// status line said "Retrying every 3 Minutes"; before that, he was not told of the wrong
// password at all, and the full server's message came on every retry. Now his flight goes on
// undisturbed for the 48 s after the refusal, he is told once, in a message that names the
// cause, the status line names it from then on and the log names it. After the wrong
// password the next search comes as the status line says, not within those 48 s; the full
// server, which passes by itself, is tried again every 10 s, as the log and the status line
// say, and still told once and without a jump. The test waits on the trace's flight time.
TEST_P(VolsimRefusal, ARefusedPilotFliesOnUndisturbedIsToldOnceAndSeesWhy) {
    constexpr double kFlightSeconds = 48.0;
    const RefusalCase& c = GetParam();
    TempFolder program, serverFolder, logs;
    PilotProgramFolder(program, "alice", c.password);
    const std::string script = program.Write(
        "script.txt", std::string("answer dialog \"Join Skyfair\" ok name=alice password=") + c.password +
                          " lan=0 address=127.0.0.1\n"
                          "answer dialog \"Select Interface Port\" ok port=none\n"
                          "answer message * ok repeat\n"
                          "answer file Open ok path=trainer.3dm\n"
                          "frame 2: command 40030\n"
                          "frame 10: keydown Q\n");
    serverFolder.Write("VLMP.INI", c.settings);
    serverFolder.Write("server.ctl", "default\\default.sce\ntrainer.3dm\n");
    VolserveRun server(VOLSERVE_PATH, serverFolder.Path(), 200);
    const uint16_t port = server.WaitForPort();
    ASSERT_NE(port, 0) << server.Join().err;

    std::unique_ptr<pilot_test::Pilot> holder;
    if (c.placeTaken) {
        holder = std::make_unique<pilot_test::Pilot>("bob", "", port);
        ASSERT_EQ(holder->connection->Init(), kNetOk);
        ASSERT_EQ(holder->connection->StartHostSearch(false, true, "127.0.0.1"), kNetOk);
        ASSERT_TRUE(pilot_test::WaitFor([&] { holder->Pump(); },
                                        [&] { return holder->connection->ConnectToFoundHost() == 1; }, 60.0))
            << server.Output();
        ASSERT_TRUE(pilot_test::WaitFor([&] { holder->Pump(); }, [&] { return holder->client.Admitted(); }, 60.0))
            << server.Output();
    }

    const std::string named = std::string(" - Refused: ") + c.cause;
    const std::string soon = " - Retrying in 10 Seconds";
    auto names = [&](const std::string& status) {
        std::string rest = status;
        if (c.passesByItself && rest.size() > soon.size() && rest.compare(rest.size() - soon.size(), soon.size(), soon) == 0)
            rest.resize(rest.size() - soon.size());
        return rest.size() > named.size() && rest.compare(rest.size() - named.size(), named.size(), named) == 0;
    };
    // The first row that names the refusal: its frame and flight time (-1 before). The rows
    // before it may share its time (the message holds the flight).
    long refusedFrame = -1;
    double refusedAt = -1.0;
    bool flown = false;
    ProcessResult run;
    {
        LoopbackRunEnvironment environment(logs.Path(), port);
        run = RunProcess(
            VOLSIM_PATH, {"--root", program.Path(), "--script", script, "--frames", "1000000", "--trace"},
            [&](pid_t pid, const std::string& out) {
                if (flown) return;
                const std::optional<TraceRow> last = LastTraceRow(out);
                if (!last) return;
                if (refusedAt < 0.0) {
                    for (const TraceRow& row : ParseTrace(out))
                        if (names(row.status)) {
                            refusedFrame = row.frame;
                            refusedAt = row.time;
                            break;
                        }
                }
                flown = refusedAt >= 0.0 && last->time >= refusedAt + kFlightSeconds;
                if (flown) kill(pid, SIGTERM);
            },
            180);
    }
    if (holder) holder.reset();
    server.Stop();
    const ProcessResult& served = server.Join();

    const std::string log = ClientLogs(logs.Path());
    ASSERT_TRUE(flown) << served.out << log << run.err;
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(served.out.find(c.refusedLine), std::string::npos) << served.out;

    // From the refusal on, the trainer flies on: never put back where it started, and far
    // from there at the end.
    const std::vector<TraceRow> rows = ParseTrace(run.out);
    std::vector<TraceRow> after;
    std::optional<std::array<double, 3>> start;
    for (const TraceRow& row : rows) {
        if (!start && row.hasModel && row.time > 0.0) start = row.position;
        if (row.frame >= refusedFrame) after.push_back(row);
    }
    ASSERT_TRUE(start.has_value());
    ASSERT_FALSE(after.empty());
    const size_t jumps = JumpsBackToTheStart(after, *start);
    EXPECT_EQ(jumps, 0u) << "jumps back to the runway in " << kFlightSeconds << " s after the refusal";
    RecordProperty("JumpsBackToTheRunway", static_cast<int>(jumps));
    EXPECT_GT(Distance(after.back().position, *start), 100.0) << "flew on";

    // One message of the refusal, naming its cause.
    std::vector<std::string> refusals;
    for (const std::string& shown : ShownMessages(run.err))
        if (shown.rfind("Server Connection Refused\"", 0) == 0 || shown.rfind("Sever Connection Error\"", 0) == 0)
            refusals.push_back(shown);
    EXPECT_EQ(refusals.size(), 1u) << run.err;
    for (const std::string& shown : refusals) EXPECT_NE(shown.find(c.messageNeedle), std::string::npos) << shown;
    // The log names the cause, and the next search comes no sooner than the status line says.
    EXPECT_GE(Occurrences(log, std::string("The server refused the connection: ") + c.cause), 1u) << log;
    if (c.passesByItself) {
        EXPECT_NE(log.find("Will try again in 10 seconds."), std::string::npos) << log;
        EXPECT_EQ(log.find("Will try again in 3 minutes."), std::string::npos) << log;
        EXPECT_GE(Occurrences(log, "Starting DirectPlaying host enumeration"), 2u) << log;
    } else {
        EXPECT_NE(log.find("Will try again in 3 minutes."), std::string::npos) << log;
        EXPECT_EQ(Occurrences(log, "Starting DirectPlaying host enumeration"), 1u) << log;
    }
    // From the first refusal on, the status line names it; while the pilot waits it says so.
    size_t unnamed = 0;
    bool waitingNamed = false;
    for (const TraceRow& row : after) {
        if (!names(row.status)) ++unnamed;
        waitingNamed = waitingNamed || row.status == "Failed to Connect - Retrying every 3 Minutes..." + named +
                                           (c.passesByItself ? soon : std::string());
    }
    EXPECT_TRUE(waitingNamed);
    EXPECT_EQ(unnamed, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    ByRefusal, VolsimRefusal,
    ::testing::Values(
        RefusalCase {"WrongPassword",
                     "[Main]\r\nUpdateFrequency=150\r\nNumberPlayers=4\r\nPlayerPassword=secret\r\nSpectatorPassword=watch\r\n",
                     false, "wrong", "wrong password", "password", "alice gave a wrong password.  Rejecting client", false},
        RefusalCase {"WrongSpectatorPassword",
                     "[Main]\r\nUpdateFrequency=150\r\nNumberPlayers=4\r\nPlayerPassword=secret\r\nSpectatorPassword=watch\r\n",
                     false, "watcher", "wrong password", "password", "alice gave a wrong password.  Rejecting client", false},
        RefusalCase {"FullServer", "[Main]\r\nUpdateFrequency=150\r\nNumberPlayers=1\r\n", true, "", "the server is full",
                     "Cannot Connect - Server is Probably Full", "ERROR! Maximum Players Exceeded!", true}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

// Two connections from the pilot's own address (another program on his machine, or a
// crashed run still retrying) wait for their login and are opened again as soon as they
// end. The server refuses every other connection from that address as it accepts it. The
// simulator showed "Connecting to Skyfair Server..." for as long as they lasted, with no
// message, no log line and no cause. Now the pilot is told, the log names the refusal and
// the status line says why. The test waits on the client log and the trace.
TEST(VolsimSession, ARefusalAsTheConnectionIsAcceptedIsHeard) {
    const std::string cause = "too many connections from this address";
    TempFolder program, serverFolder, logs;
    const std::string script = PilotProgramFolder(program, "alice", "");
    serverFolder.Write("VLMP.INI", "[Main]\r\nUpdateFrequency=150\r\nNumberPlayers=4\r\n");
    serverFolder.Write("server.ctl", "default\\default.sce\ntrainer.3dm\n");
    VolserveRun server(VOLSERVE_PATH, serverFolder.Path(), 150);
    const uint16_t port = server.WaitForPort();
    ASSERT_NE(port, 0) << server.Join().err;
    pilot_test::ReconnectingMachine machine(LoopbackIpv4(), port, 2, 140.0);
    ASSERT_TRUE(machine.Running());
    ASSERT_TRUE(pilot_test::WaitFor([] {}, [&] { return machine.Established() >= 2; }, 30.0));

    const std::string logged = "The server refused the connection: " + cause + " (reason 6).";
    bool heard = false;
    ProcessResult run;
    {
        LoopbackRunEnvironment environment(logs.Path(), port);
        run = RunProcess(
            VOLSIM_PATH, {"--root", program.Path(), "--script", script, "--frames", "1000000", "--trace"},
            [&](pid_t pid, const std::string& out) {
                if (heard) return;
                const std::optional<TraceRow> last = LastTraceRow(out);
                const std::string log = ClientLogs(logs.Path());
                heard = last && last->status.find(" - Refused: " + cause) != std::string::npos &&
                        log.find(logged) != std::string::npos &&
                        log.find("Will try again in 10 seconds.") != std::string::npos;
                if (heard) kill(pid, SIGTERM);
            },
            120);
    }
    server.Stop();
    const ProcessResult& served = server.Join();

    const std::string log = ClientLogs(logs.Path());
    ASSERT_TRUE(heard) << log << served.out;
    EXPECT_EQ(run.status, 0) << run.err;
    size_t told = 0;
    for (const std::string& shown : ShownMessages(run.err))
        if (shown.rfind("Server Connection Refused\"", 0) == 0) {
            ++told;
            EXPECT_NE(shown.find("too many connections from this machine's address"), std::string::npos) << shown;
        }
    EXPECT_EQ(told, 1u) << run.err;
    // The address's waiting connections end by themselves: tried again 10 s later.
    EXPECT_NE(log.find("Will try again in 10 seconds."), std::string::npos) << log;
    // volserve says so too.
    EXPECT_NE(served.out.find("connections from its address wait for their login.  Rejecting client"), std::string::npos)
        << served.out;
}
