#include "app/session/connection_upkeep.h"
#include "app/globals.h"
#include "expr/globals.h"
#include "model/globals.h"
#include "scene/globals.h"
#include "scene/screen_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

namespace {

// A network client that records what the loop asks of it.
class FakeNet final : public NetSession {
public:
    void StartLog() override { ++logStarts; }
    void StopLog() override { ++logStops; }
    void LogLine(int, const std::string& text) override { lines.push_back(text); }
    float UpdateLogTimestamp() override {
        ++timestamps;
        return 1.0f;
    }
    void OpenLogFile() override { ++logFiles; }
    bool Init() override {
        ++inits;
        return initWorks;
    }
    void Shutdown() override { ++shutdowns; }
    bool SessionLost() const override { return sessionLost; }
    int LostReason() const override { return lostReason; }
    bool StartHostSearch(const NetSettings& settings) override {
        ++searches;
        lastSettings = settings;
        return searchStarts;
    }
    void CancelHostSearch() override { ++cancels; }
    bool ConnectToFoundHost() override {
        ++connectTries;
        // The network thread hands over a refusal of the attempt while the try runs, after
        // the pass took the refusals that had come before it (the client then starts no
        // attempt after it).
        if (refusalDuringTry != 0) attemptRefusal = std::exchange(refusalDuringTry, 0u);
        if (hostAnswers) sessionLost = false;
        return hostAnswers;
    }
    uint32_t TakeAttemptRefusal() override { return std::exchange(attemptRefusal, 0u); }
    std::string StatsText() override { return stats; }
    bool DisconnectRequested() const override { return disconnect; }
    void ClearDisconnectRequest() override { disconnect = false; }
    bool LoginAnswered() const override { return loginAnswered; }
    void ResetClient() override { ++clientResets; }
    void ClearThings() override { ++clears; }
    void DropAllThings() override { ++drops; }
    void SetupLocalServer() override { ++serverSetups; }
    void ConnectLocalServer() override { ++localConnects; }

    size_t Count(const std::string& line) const { return static_cast<size_t>(std::count(lines.begin(), lines.end(), line)); }

    bool initWorks = true, sessionLost = true, searchStarts = true, hostAnswers = false, disconnect = false,
         loginAnswered = false;
    int lostReason = 0;
    uint32_t attemptRefusal = 0, refusalDuringTry = 0;
    std::string stats;
    NetSettings lastSettings;
    std::vector<std::string> lines;
    int logStarts = 0, logStops = 0, timestamps = 0, logFiles = 0, inits = 0, shutdowns = 0, searches = 0,
        cancels = 0, connectTries = 0, clientResets = 0, clears = 0, drops = 0, serverSetups = 0, localConnects = 0;
};

class ConnectionUpkeepTest : public ::testing::Test {
protected:
    void SetUp() override {
        // As the program starts: nothing joined.
        ConnectionStatus = 0;
        OfflineMode = 0;
        StatusText = kNormalStatus;
        RecordingState = 0;
    }
    void TearDown() override { ConnectionRefusal.clear(); }
    FakeNet net;
    int sceneResets = 0;
    std::vector<RefusalNotice> told;  // what the pilot was told
    ConnectionUpkeep upkeep {net, [this] { ++sceneResets; }, [this](const RefusalNotice& notice) { told.push_back(notice); }};
    const std::string noHost = "No host found. Stopping DirectPlaying host enumeration";
    const std::string starting = "Starting DirectPlaying host enumeration";
    const std::string retry = "Will try again in 2 minutes.";
};

TEST_F(ConnectionUpkeepTest, StartTakesTheJoinChoices) {
    ASSERT_TRUE(upkeep.Start(false, "10.1.2.3"));
    EXPECT_EQ(upkeep.Settings().useRemoteAddress, 1);
    EXPECT_EQ(upkeep.Settings().searchLocalSubnet, 0);
    EXPECT_EQ(upkeep.Settings().remoteAddress, "10.1.2.3");
    EXPECT_EQ(net.lines.front(), "Volantis Client started.");
    EXPECT_EQ(net.logStarts, 1);
    EXPECT_EQ(net.timestamps, 1);
    EXPECT_EQ(net.serverSetups, 1);
    EXPECT_EQ(net.logFiles, 1);
    EXPECT_EQ(net.clientResets, 1);

    FakeNet lan;
    ConnectionUpkeep other(lan, nullptr);
    ASSERT_TRUE(other.Start(true, "ignored"));
    EXPECT_EQ(other.Settings().searchLocalSubnet, 1);
    EXPECT_EQ(other.Settings().useRemoteAddress, 0);

    FakeNet broken;
    broken.initWorks = false;
    ConnectionUpkeep failing(broken, nullptr);
    EXPECT_FALSE(failing.Start(false, ""));
    EXPECT_EQ(broken.shutdowns, 1);
}

TEST_F(ConnectionUpkeepTest, WithoutAServerTheSearchRepeatsEveryThreeMinutes) {
    ASSERT_TRUE(upkeep.Start(false, "10.1.2.3"));
    upkeep.Idle(0.0f);
    // The first offline switch logs nothing and the search starts at once.
    EXPECT_TRUE(upkeep.OfflineActive());
    EXPECT_EQ(net.Count("Disconnected from server"), 0u);
    EXPECT_EQ(net.clears, 1);
    // No session has put anything into the scene yet.
    EXPECT_EQ(sceneResets, 0);
    EXPECT_EQ(net.localConnects, 1);
    EXPECT_EQ(OfflineMode, 1);
    EXPECT_EQ(net.searches, 1);
    EXPECT_EQ(net.lastSettings.remoteAddress, "10.1.2.3");
    EXPECT_EQ(ConnectionStatus, 0);
    EXPECT_EQ(net.Count(starting), 1u);

    // Connect attempts at most every half second while the search runs: with passes every
    // 0.1 s, one try every 0.6 s.
    for (int pass = 1; pass < 100; ++pass) upkeep.Idle(static_cast<float>(pass) * 0.1f);
    EXPECT_GE(net.connectTries, 16);
    EXPECT_LE(net.connectTries, 18);

    upkeep.Idle(60.0f);
    EXPECT_EQ(net.Count(noHost), 0u);
    upkeep.Idle(60.5f);
    EXPECT_EQ(net.Count(noHost), 1u);
    EXPECT_EQ(net.Count(retry), 1u);
    EXPECT_EQ(net.cancels, 1);
    EXPECT_EQ(ConnectionStatus, 1);
    EXPECT_FALSE(upkeep.Searching());

    upkeep.Idle(180.0f);
    EXPECT_EQ(net.searches, 1);
    upkeep.Idle(180.75f);
    EXPECT_EQ(net.searches, 2);
    EXPECT_EQ(ConnectionStatus, 0);
    // Only one offline switch for the whole time without a session.
    EXPECT_EQ(net.localConnects, 1);
}

TEST_F(ConnectionUpkeepTest, AFoundHostConnectsAndALostSessionSearchesAgainTenSecondsLater) {
    ASSERT_TRUE(upkeep.Start(true, ""));
    upkeep.Idle(0.0f);
    net.hostAnswers = true;
    upkeep.Idle(0.6f);
    EXPECT_EQ(net.Count("Connected to server.  Host enumeration stopped."), 1u);
    EXPECT_EQ(ConnectionStatus, 2);
    EXPECT_EQ(OfflineMode, 0);
    EXPECT_FALSE(upkeep.Searching());
    upkeep.Idle(1.0f);
    EXPECT_FALSE(upkeep.OfflineActive());

    // The join (the session's scenery and aircraft in the scene), then the server goes.
    ConnectionStatus = 3;
    net.hostAnswers = false;
    net.sessionLost = true;
    upkeep.Idle(100.0f);
    EXPECT_EQ(net.Count("Disconnected from server"), 1u);
    // Lost, it is no longer "Connected - Initializing..." or joined.
    EXPECT_EQ(ConnectionStatus, 1);
    // What the session put into the scene goes back to its start.
    EXPECT_EQ(sceneResets, 1);
    EXPECT_EQ(OfflineMode, 1);
    EXPECT_EQ(net.searches, 1);
    upkeep.Idle(109.9f);
    EXPECT_EQ(net.searches, 1);
    upkeep.Idle(110.1f);
    EXPECT_EQ(net.searches, 2);
    EXPECT_EQ(ConnectionStatus, 0);
}

TEST_F(ConnectionUpkeepTest, ASessionLostBeforeAnyPassSawItStillFallsBack) {
    ASSERT_TRUE(upkeep.Start(true, ""));
    upkeep.Idle(0.0f);
    net.hostAnswers = true;
    upkeep.Idle(0.6f);
    ASSERT_EQ(ConnectionStatus, 2);
    // The server goes before the next pass.
    net.hostAnswers = false;
    net.sessionLost = true;
    upkeep.Idle(0.7f);
    EXPECT_EQ(net.Count("Disconnected from server"), 1u);
    EXPECT_EQ(net.localConnects, 2);
    EXPECT_EQ(OfflineMode, 1);
    EXPECT_EQ(net.searches, 1);  // the next search 10 s later
    upkeep.Idle(10.8f);
    EXPECT_EQ(net.searches, 2);
}

TEST_F(ConnectionUpkeepTest, ASearchThatCannotStartIsTriedAgainAfterTheRetryTime) {
    ASSERT_TRUE(upkeep.Start(true, ""));
    net.searchStarts = false;
    upkeep.Idle(0.0f);
    EXPECT_EQ(net.Count("DirectPlaying host enumeration failed to start."), 1u);
    EXPECT_EQ(net.Count(retry), 1u);
    upkeep.Idle(119.0f);
    EXPECT_EQ(net.searches, 1);
    upkeep.Idle(120.5f);
    EXPECT_EQ(net.searches, 2);
}

TEST_F(ConnectionUpkeepTest, AnIntentionalDisconnectGoesOfflineAndLogsTheLoss) {
    ASSERT_TRUE(upkeep.Start(true, ""));
    upkeep.Idle(0.0f);
    net.hostAnswers = true;
    upkeep.Idle(0.6f);
    upkeep.Idle(1.0f);
    net.disconnect = true;
    upkeep.Idle(2.0f);
    EXPECT_EQ(net.Count("Intentional disconnect."), 1u);
    EXPECT_EQ(net.drops, 1);
    EXPECT_FALSE(net.disconnect);
    EXPECT_EQ(OfflineMode, 1);
    net.sessionLost = true;
    net.hostAnswers = false;
    upkeep.Idle(3.0f);
    EXPECT_EQ(net.Count("Disconnected from server"), 1u);
}

// A server that accepts the connection but never answers the login (or answers with
// nothing the client can read) would leave the pilot "Connected - Initializing..." for good:
// 10 s after the connection it is ended, and the search starts again 10 s later, as after a
// lost session. A login answered in time keeps the connection however long it lasts.
TEST_F(ConnectionUpkeepTest, ALoginNotAnsweredWithinTenSecondsEndsTheConnectionAndSearchesAgain) {
    const std::string unanswered = "The server did not answer the login within 10 seconds.";
    ASSERT_TRUE(upkeep.Start(true, ""));
    upkeep.Idle(0.0f);
    net.hostAnswers = true;
    upkeep.Idle(0.6f);
    ASSERT_EQ(ConnectionStatus, 2);
    net.hostAnswers = false;
    const int shutdowns = net.shutdowns;
    for (float t = 0.7f; t < 10.55f; t += 0.1f) upkeep.Idle(t);
    EXPECT_EQ(net.Count(unanswered), 0u);
    EXPECT_EQ(ConnectionStatus, 2);
    EXPECT_EQ(net.shutdowns, shutdowns);
    upkeep.Idle(10.7f);
    EXPECT_EQ(net.Count(unanswered), 1u);
    EXPECT_EQ(net.Count("Intentional disconnect."), 1u);
    EXPECT_EQ(net.shutdowns, shutdowns + 1);
    EXPECT_EQ(OfflineMode, 1);
    net.sessionLost = true;  // what the shut-down connection says from now on
    upkeep.Idle(10.8f);
    EXPECT_EQ(net.Count("Disconnected from server"), 1u);
    EXPECT_EQ(ConnectionStatus, 1);
    EXPECT_EQ(net.searches, 1);
    upkeep.Idle(20.7f);
    EXPECT_EQ(net.searches, 1);
    upkeep.Idle(20.9f);
    EXPECT_EQ(net.searches, 2);
    EXPECT_EQ(ConnectionStatus, 0);

    // The next server answers within the time: the connection stays.
    net.hostAnswers = true;
    upkeep.Idle(21.5f);
    ASSERT_EQ(ConnectionStatus, 2);
    net.hostAnswers = false;
    upkeep.Idle(31.0f);
    net.loginAnswered = true;
    for (float t = 31.5f; t < 100.0f; t += 0.5f) upkeep.Idle(t);
    EXPECT_EQ(net.Count(unanswered), 1u);
    EXPECT_EQ(net.shutdowns, shutdowns + 2);  // only the first connection's end
    EXPECT_EQ(ConnectionStatus, 2);
}

// A server that refused the connection (a wrong password: both of its passwords set) left
// the pilot with nothing but the status line's cycle and "Disconnected from server" in the
// log, and a full server showed its message on every retry. Now each refusal is logged with
// its reason; the pilot is told once per reason however often the retries meet it, and the
// status line names it while the search goes on. Once a server admits the client, a refusal
// is news again. A server that merely goes away refuses nothing.
TEST_F(ConnectionUpkeepTest, ARefusalIsLoggedEachTimeToldOnceAndNamedOnTheStatusLine) {
    ASSERT_TRUE(upkeep.Start(true, ""));
    upkeep.Idle(0.0f);
    float now = 0.0f;
    // The next search (whenever it comes), a connection, and its end with reason.
    auto connectAndEnd = [&](int reason, bool admitted) {
        while (!upkeep.Searching() && now < 1000.0f) upkeep.Idle(now += 1.0f);
        net.hostAnswers = true;
        now += 0.6f;
        upkeep.Idle(now);
        EXPECT_EQ(ConnectionStatus, 2);
        net.hostAnswers = false;
        net.loginAnswered = admitted;
        now += 0.1f;
        upkeep.Idle(now);
        net.loginAnswered = false;
        net.sessionLost = true;
        net.lostReason = reason;
        now += 0.1f;
        upkeep.Idle(now);
    };
    const std::string wrongPassword = "The server refused the connection: wrong password (reason 2).";
    for (int retry = 0; retry < 3; ++retry) connectAndEnd(2, false);
    EXPECT_EQ(net.Count("Disconnected from server"), 3u);
    EXPECT_EQ(net.Count(wrongPassword), 3u);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].cause, "wrong password");
    EXPECT_NE(told[0].text.find("password"), std::string::npos) << told[0].text;
    EXPECT_EQ(ConnectionStatus, 1);
    EXPECT_EQ(StatusLineText(), "Failed to Connect - Retrying every 3 Minutes... - Refused: wrong password");
    while (!upkeep.Searching()) upkeep.Idle(now += 1.0f);
    EXPECT_EQ(ConnectionStatus, 0);
    EXPECT_EQ(StatusLineText(), "Connecting to Skyfair Server... - Refused: wrong password");

    // The full server's configuration, seen on two connections: one message.
    net.hostAnswers = true;
    upkeep.Idle(now += 0.6f);
    net.hostAnswers = false;
    upkeep.Refused(3);
    upkeep.Refused(3);
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[1].text, "Cannot Connect - Server is Probably Full");
    EXPECT_EQ(told[1].title, "Sever Connection Error");
    EXPECT_EQ(net.Count("The server refused the connection: the server is full (reason 3)."), 2u);
    EXPECT_EQ(ConnectionRefusal, "the server is full");
    net.disconnect = true;
    upkeep.Idle(now += 0.1f);
    net.sessionLost = true;
    net.lostReason = 0;  // ended by this side
    upkeep.Idle(now += 0.1f);

    // A server that goes (no reason) is no refusal: the last one stays named.
    connectAndEnd(0, false);
    EXPECT_EQ(told.size(), 2u);
    EXPECT_EQ(ConnectionRefusal, "the server is full");
    // Admitted, then refused again: told again, and the status line no longer names the old one.
    connectAndEnd(2, true);
    ASSERT_EQ(told.size(), 3u);
    EXPECT_EQ(told[2].cause, "wrong password");
    connectAndEnd(0, true);
    EXPECT_TRUE(ConnectionRefusal.empty());
    EXPECT_EQ(StatusLineText(), "Failed to Connect - Retrying every 3 Minutes...");
}

// A refused pilot flew on for ten seconds, then every retry put his aircraft back on the
// runway: the offline switch and each connect attempt reset the scene, and the search came
// back 10 s after each refusal. Now a connection that ends before the join leaves the scene
// as it is, and after a server turned the pilot away (his password, name or version; at the
// login or as the connection is accepted) the next search comes a whole round later, as the
// status line says ("Retrying every 3 Minutes"). A refusal that passes by itself (a full
// server, by its configuration or as it ends the connection; a crowded address, as the
// connection is accepted) waited that whole round too, so a place that freed up waited
// three minutes for the pilot: now it is tried again 10 s later, as a connection ended for
// its timing or its traffic is, and the log and the status line say so. A joined session's
// end still takes the scene back.
TEST_F(ConnectionUpkeepTest, ARefusedPilotFliesOnAndIsTriedAgainAsTheStatusLineSays) {
    enum class Way { LostReason, FullConfiguration, AsAccepted };
    const std::string wholeRound = "Will try again in 3 minutes.", soon = "Will try again in 10 seconds.";
    const struct {
        const char* name;
        Way way;
        uint32_t reason;
        bool joined;         // the session had joined before it ended
        float nextSearch;    // seconds from the end to the next search
        const char* logged;  // a line of the client log
    } cases[] = {
        {"wrong password", Way::LostReason, 2, false, 180.0f, "The server refused the connection: wrong password (reason 2)."},
        {"out of date", Way::LostReason, 1, false, 180.0f, "Disconnected because MazeClient is out of date."},
        {"name", Way::LostReason, 7, false, 180.0f, "The server refused the connection: a player name with control characters (reason 7)."},
        {"newer reason", Way::LostReason, 42, false, 180.0f, "The server refused the connection: reason 42 (reason 42)."},
        {"full server", Way::FullConfiguration, 3, false, 10.0f, "Intentional disconnect."},
        {"full server, ended by the server", Way::LostReason, 3, false, 10.0f,
         "The server refused the connection: the server is full (reason 3)."},
        {"full server, as accepted", Way::AsAccepted, 3, false, 10.0f,
         "The server refused the connection: the server is full (reason 3)."},
        {"crowded address", Way::AsAccepted, 6, false, 10.0f,
         "The server refused the connection: too many connections from this address (reason 6)."},
        {"late login", Way::LostReason, 4, false, 10.0f, "The server refused the connection: no login within its time limit (reason 4)."},
        {"flood", Way::LostReason, 5, true, 10.0f, "The server refused the connection: too many messages (a flood) (reason 5)."},
        {"server gone", Way::LostReason, 0, true, 10.0f, "Disconnected from server"},
    };
    const std::string waiting = "Failed to Connect - Retrying every 3 Minutes...";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeNet net;
        int resets = 0;
        std::vector<RefusalNotice> heard;
        ConnectionUpkeep upkeep {net, [&] { ++resets; }, [&](const RefusalNotice& notice) { heard.push_back(notice); }};
        ConnectionStatus = 0;
        ConnectionRefusal.clear();
        ASSERT_TRUE(upkeep.Start(false, "127.0.0.1"));
        float now = 0.0f;
        upkeep.Idle(now);
        ASSERT_TRUE(upkeep.Searching());
        float ended = 0.0f;
        // Two rounds: the retry meets the same answer.
        for (int round = 0; round < 2; ++round) {
            if (c.way == Way::AsAccepted) {
                net.attemptRefusal = c.reason;
                upkeep.Idle(now += 0.6f);
                EXPECT_FALSE(upkeep.Searching());
                EXPECT_EQ(net.cancels, round + 1);
            } else {
                net.hostAnswers = true;
                upkeep.Idle(now += 0.6f);
                ASSERT_EQ(ConnectionStatus, 2);
                net.hostAnswers = false;
                if (c.joined) {
                    net.loginAnswered = true;
                    ConnectionStatus = 3;
                    upkeep.Idle(now += 0.1f);
                    net.loginAnswered = false;
                }
                if (c.way == Way::FullConfiguration) {
                    upkeep.Refused(c.reason);  // the server's configuration says so
                    net.disconnect = true;
                    upkeep.Idle(now += 0.1f);
                }
                net.sessionLost = true;
                // A connection this side ended carries no reason.
                net.lostReason = c.way == Way::FullConfiguration ? 0 : static_cast<int>(c.reason);
                upkeep.Idle(now += 0.1f);
            }
            ended = now;
            EXPECT_EQ(resets, c.joined ? round + 1 : 0);
            EXPECT_EQ(net.Count(c.logged), static_cast<size_t>(round + 1));
            // While it waits, the status line says so, and why.
            EXPECT_EQ(ConnectionStatus, 1);
            std::string shown = waiting;
            if (c.reason != 0) shown += " - Refused: " + DescribeRefusal(c.reason).cause;
            if (c.reason != 0 && c.nextSearch == 10.0f) shown += " - Retrying in 10 Seconds";
            EXPECT_EQ(StatusLineText(), shown);
            while (!upkeep.Searching() && now < ended + 400.0f) upkeep.Idle(now += 0.25f);
            EXPECT_GE(now - ended, c.nextSearch);
            EXPECT_LE(now - ended, c.nextSearch + 0.5f);
            EXPECT_EQ(ConnectionStatus, 0);
        }
        // Told once; a pilot admitted in between hears of the next refusal again.
        EXPECT_EQ(heard.size(), c.reason == 0 ? 0u : (c.joined ? 2u : 1u));
        EXPECT_EQ(net.Count(wholeRound), c.nextSearch > 10.0f ? 2u : 0u);
        EXPECT_EQ(net.Count(soon), c.reason != 0 && c.nextSearch == 10.0f ? 2u : 0u);
    }
    ConnectionRefusal.clear();
}

// The pass took the attempt's refusals before its try, and the network thread handed one over
// during the try: it waited for the next pass, half a second on, and meanwhile the search
// went on. Now the pass takes it once more after the try: the pilot is told and the search
// ends in the pass in which it came, and nothing more is tried until the next search.
TEST_F(ConnectionUpkeepTest, ARefusalThatComesDuringATryEndsTheSearchInThatPass) {
    for (const uint32_t reason : {6u, 2u}) {
        SCOPED_TRACE(reason);
        FakeNet net;
        std::vector<RefusalNotice> heard;
        ConnectionUpkeep upkeep {net, nullptr, [&](const RefusalNotice& notice) { heard.push_back(notice); }};
        ConnectionStatus = 0;
        ConnectionRefusal.clear();
        ASSERT_TRUE(upkeep.Start(false, "127.0.0.1"));
        upkeep.Idle(0.0f);
        ASSERT_TRUE(upkeep.Searching());
        const int tries = net.connectTries;
        net.refusalDuringTry = reason;
        upkeep.Idle(0.6f);
        EXPECT_EQ(net.connectTries, tries + 1);
        EXPECT_FALSE(upkeep.Searching());
        EXPECT_EQ(net.cancels, 1);
        EXPECT_EQ(heard.size(), 1u);
        EXPECT_EQ(ConnectionRefusal, DescribeRefusal(reason).cause);
        EXPECT_EQ(ConnectionStatus, 1);
        EXPECT_EQ(net.Count(reason == 6 ? "Will try again in 10 seconds." : "Will try again in 3 minutes."), 1u);
        for (float now = 0.7f; now < 9.0f; now += 0.1f) upkeep.Idle(now);
        EXPECT_EQ(net.connectTries, tries + 1);
        EXPECT_EQ(net.searches, 1);
    }
    ConnectionRefusal.clear();
}

// Each reason the server gives names its cause for the status line and the log, and has a
// message that says it; a reason from a newer server is named by its number. Reason 1 keeps
// the lines of the out-of-date client, the full server its message.
TEST(RefusalNotices, EachReasonNamesItsCause) {
    const struct {
        uint32_t reason;
        const char* cause;
        const char* inText;
    } cases[] = {
        {1, "this simulator is out of date",
         "Disconnected because MazeClient is out of date.\nPlease get updated version\nUpdates: "},
        {2, "wrong password", "refused your password"},
        {3, "the server is full", "Cannot Connect - Server is Probably Full"},
        {4, "no login within its time limit", "the login did not reach it in time"},
        {5, "too many messages (a flood)", "(a flood)"},
        {6, "too many connections from this address", "too many connections from this machine's address"},
        {7, "a player name with control characters", "refused your player name"},
        {42, "reason 42", "(reason 42)"},
    };
    for (const auto& c : cases) {
        const RefusalNotice notice = DescribeRefusal(c.reason);
        EXPECT_EQ(notice.cause, c.cause) << c.reason;
        EXPECT_NE(notice.text.find(c.inText), std::string::npos) << c.reason << ": " << notice.text;
        EXPECT_FALSE(notice.title.empty()) << c.reason;
    }
    EXPECT_EQ(DescribeRefusal(3).text, kServerFullText);
}

TEST_F(ConnectionUpkeepTest, StatisticsGoToTheLogEveryTenMinutes) {
    ASSERT_TRUE(upkeep.Start(true, ""));
    net.stats = "line one\nline two\npartial";
    upkeep.Idle(5.0f);
    upkeep.Idle(605.0f);
    EXPECT_EQ(net.Count("(Key: G=Guaranteed NG=Non-Guaranteed B=Bytes P=Packets)"), 0u);
    upkeep.Idle(605.5f);
    EXPECT_EQ(net.Count("(Key: G=Guaranteed NG=Non-Guaranteed B=Bytes P=Packets)"), 1u);
    EXPECT_EQ(net.Count("line one"), 1u);
    EXPECT_EQ(net.Count("line two"), 1u);
    EXPECT_EQ(net.Count("partial"), 0u);
    // The log's time stamp is renewed as its countdown (1 s here) runs out.
    EXPECT_EQ(net.timestamps, 2);
    upkeep.Idle(606.25f);
    EXPECT_EQ(net.timestamps, 3);
    upkeep.Stop();
    EXPECT_EQ(net.logStops, 1);
}

}  // namespace
