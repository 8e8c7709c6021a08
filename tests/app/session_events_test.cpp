// A multiplayer session in the application, in one process: the program's multiplayer
// client behind a scripted network session, the real scene on the recording device, and the
// server's packets pushed into the received-packet queue as the network thread would push
// them, drained by the main thread. The join (scenery, aircraft, the aircraft list file and menu, spectators, server
// names refused or missing), the other participants' aircraft and sounds, the players
// submenu with following, a lost session, the chat window and the followed player's sticks.

#include "app/chat/chat_window.h"
#include "app/control_panel/control_panel.h"
#include "app/control_panel/control_panel_window.h"
#include "app/framework/command_ids.h"
#include "app/globals.h"
#include "app/menu_auto_list.h"
#include "app/players/ghost_view.h"
#include "app/recording/rec_file.h"
#include "app/scene_adapter.h"
#include "app/session/net_session.h"
#include "net/packet_queue.h"
#include "net/volantis_client.h"
#include "app/settings.h"
#include "app/volantis.h"
#include "expr/globals.h"
#include "expr/participant_slot.h"
#include "input/serial_transmitter.h"
#include "model/globals.h"
#include "model/model.h"
#include "model/model_spawn.h"
#include "model/sound.h"
#include "net/session_block.h"
#include "platform/audio/recording_audio_device.h"
#include "platform/render/recording_device.h"
#include "platform/system/ini.h"
#include "platform/system/messages.h"
#include "platform/ui/dialog_script.h"
#include "scene/globals.h"
#include "scene/object3d_maker.h"
#include "scene/scene_hooks.h"
#include "scene/view_culling.h"
#include "tests/app/run_frames.h"
#include "tests/net/net_fakes.h"
#include "tests/platform/render/bmp_writer.h"
#include "tests/support/current_folder.h"
#include "tests/support/temp_folder.h"
#include "tools/makedata/wave_writer.h"

#include "platform/window/event_injection.h"
#include "platform/window/key_map.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <fstream>
#include <sstream>

namespace {

// The network session as the application sees it, with the program's multiplayer client:
// what the client sends is recorded, what the server sends is pushed by the test into the
// received-packet queue (as the network thread would) and handed to the client by the
// drain on the main thread.
class ScriptedNetSession final : public NetSession {
public:
    ScriptedNetSession() {
        client.SetOutbound(&outbound);
        client.Install();
    }
    void StartLog() override {}
    void StopLog() override {}
    void LogLine(int, const std::string&) override {}
    float UpdateLogTimestamp() override { return 1.0f; }
    void OpenLogFile() override {}
    bool Init() override { return true; }
    void Shutdown() override {}
    bool SessionLost() const override { return false; }
    int LostReason() const override { return 0; }
    bool StartHostSearch(const NetSettings&) override { return true; }
    void CancelHostSearch() override {}
    bool ConnectToFoundHost() override { return true; }
    std::string StatsText() override { return {}; }
    bool DisconnectRequested() const override { return false; }
    void ClearDisconnectRequest() override {}
    void ResetClient() override { client.Reset(); }
    void ClearThings() override { client.ClearThings(); }
    void DropAllThings() override { client.DropAllThings(); }
    void SetupLocalServer() override {}
    void ConnectLocalServer() override {}
    void SendInputState(int32_t leftX, int32_t leftY, int32_t rightX, int32_t rightY) override {
        const int32_t sticks[4] = {leftX, leftY, rightX, rightY};
        client.SendInputState(sticks);
    }
    void SetEvents(SessionEvents* events) override { client.SetEvents(events); }
    void DeliverReceived() override {
        ReceivedPacket packet;
        while (queue.Pop(packet))
            client.PacketReceivedAt(packet.from, packet.bytes.data(), packet.bytes.size(), packet.receivedAt);
    }
    VolantisClient* SessionClient() override { return &client; }

    PacketQueue queue;
    RecordingOutboundClient outbound;
    VolantisClient client;
};

constexpr uint16_t kBob = 0x21;
constexpr uint16_t kCarol = 0x03;

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A small aircraft with a sound, drawn as the given 3D objects (a box unless told).
std::string AircraftModel(const std::string& title, const std::string& objects = "[3DObjects]\nBody\n[Body]\nType=Box\n") {
    return "[Main]\nShortTitle=" + title +
           "\n[Masses]\nFront\nBack\nLeft\nRight\n[Front]\nPositionZ=1\nValue=10\n[Back]\nPositionZ=-1\nValue=10\n"
           "[Left]\nPositionX=-1\nPositionY=0.5\nValue=10\n[Right]\nPositionX=1\nPositionY=-0.5\nValue=10\n"
           "[Sounds]\nEngineSound\n[EngineSound]\nSoundFile=engine.wav\nLooping=1\nOn=1\nOff=0\n" +
           objects;
}

ReceivedSoundState SoundAt(int32_t frequency) {
    ReceivedSoundState sound;
    sound.values[kSoundFrequency] = frequency;
    sound.flags[0] = 1;  // on
    return sound;
}

class SessionEventsTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetProgramFolder(folder.Path());
        FlushProfileCache();
        folder.Write("VL.INI", "[Main]\nInterfaceComm=none\n[Multiplayer]\nName=alice\n");
        folder.Write("scene.def", "SCENES\\home\\home.sce\n");
        folder.Write("SCENES/home/home.sce", "[Main]\nShortTitle=Home\n");
        folder.Write("SCENES/field/field.sce", "[Main]\nShortTitle=Field\n");
        folder.Write("MODELS/trainer.3dm", AircraftModel("Trainer"));
        folder.Write("MODELS/glider/glider.3dm", AircraftModel("Glider"));
        folder.Write("SOUNDS/engine.wav", WritePcm16Wave(11025, 1, std::vector<int16_t>(400, 1000)));
        InstallObject3DMaker();
        SoundDeviceObject = &audio;
        savedPort = InterfacePortName;
        RecordingState = 0;
        SkipNextStep = 0;
        ConnectionStatus = 0;
        FollowParticipant = 0;
    }
    void TearDown() override {
        CloseApp();
        SoundDeviceObject = nullptr;
        InterfacePortName = savedPort;
        RecordingState = 0;
        ConnectionStatus = 0;
        ConnectionRefusal.clear();
        FollowParticipant = 0;
        SetParticipantClockSource(nullptr);
        FlushProfileCache();
    }
    // The program closed, with the aircraft list it read.
    void CloseApp() {
        app.reset();
        ModelsList.reset();
    }
    void Start() {
        ReadSettings();
        auto session = std::make_unique<ScriptedNetSession>();
        net = session.get();
        app = std::make_unique<Volantis>(std::make_unique<RealSceneSubsystem>(), MakeIdleServices(), std::move(session));
        UseRecordingDevice(*app, device);
        app->Ui().SetScript(&script);
        app->Clock().UseFixedStep(16);
        ASSERT_EQ(app->MakeMainWindow(), 0);
        ASSERT_EQ(app->Create(), 0);
    }
    void Answer(const std::string& line) {
        std::string error;
        ASSERT_TRUE(script.AddLines(line + "\n", error)) << error;
    }
    // One packet from the server, handled by the drain on the main thread.
    void FromServer(const Packet& packet) {
        ASSERT_TRUE(net->queue.Push(0, packet.data(), packet.size()));
        app->Net().DeliverReceived();
    }
    void Login(const std::string& scenery, const std::vector<std::string>& aircraft, bool mayFly = true) {
        LoginReplyData reply;
        reply.versionAccepted = 1;
        reply.mayFly = mayFly ? 1 : 0;
        reply.maySpectate = 1;
        reply.dpnid = 0x00000002;
        reply.participantId = 2;
        reply.start = {10.0f, 0.0f, 20.0f};
        reply.sessionBlock = EncodeSessionBlock({scenery, aircraft});
        FromServer(EncodeLoginReply(reply));
    }
    void JoinField() { Login("field\\field.sce", {"trainer.3dm", "glider\\glider.3dm"}); }
    void Arrives(uint16_t who, const std::string& name) { FromServer(EncodeJoin(NetPacketType::RelayedMessage, who, name)); }
    void Chooses(uint16_t who, uint32_t index) {
        FromServer(EncodeModelChoice(NetPacketType::RelayedMessage, who, index));
    }
    void Reports(uint16_t who, const Vector3& position, double senderTime) {
        PositionData data;
        data.position = position;
        data.senderTime = senderTime;
        FromServer(EncodePosition(NetPacketType::RelayedMessage, who, data));
    }
    void Frames(int count) { RunFrames(*app, count); }
    void Command(int id) { app->HandleCommand(id, CommandSource::Menu); }
    void Click(ImVec2 at) { ClickAt(*app, static_cast<int>(at.x), static_cast<int>(at.y)); }
    // The chat window as drawn in the last frame.
    static ImGuiWindow* ChatShown() {
        ImGuiWindow* window = ImGui::FindWindowByName("Chat###ChatWin");
        return window && window->Active ? window : nullptr;
    }
    // A point of the chat window's client area (its pixels below the title bar).
    static ImVec2 ChatPoint(float x, float y) {
        ImGuiWindow* window = ChatShown();
        if (!window) return ImVec2(0, 0);
        return ImVec2(window->DC.CursorStartPos.x + x, window->DC.CursorStartPos.y + y);
    }

    Scene& TheScene() { return static_cast<SceneAdapter*>(app->Scene())->Inner(); }
    VolantisClient& Client() { return *net->SessionClient(); }
    ModelSpawn* RemoteOf(uint16_t who) {
        const ClientThing* thing = Client().GetThing(who);
        return thing ? TheScene().RemoteInstanceOf(thing) : nullptr;
    }
    size_t RemoteCount() {
        size_t count = 0;
        for (const ModelSpawn& instance : TheScene().instances) count += instance.isRemote ? 1 : 0;
        return count;
    }
    Menu& Skyfair() { return *app->MainMenu.SubmenuAt(1); }
    Menu& ModelMenu() { return *app->MainMenu.SubmenuAt(2); }
    // The captions of the items of the players submenu, in menu order.
    std::vector<std::string> PlayerItems() {
        std::vector<std::string> names;
        for (const MenuItem& item : Skyfair().Items())
            if (item.id >= kPlayersFirstCommandId) names.push_back(item.caption + "=" + std::to_string(item.id));
        return names;
    }
    std::vector<std::string> AircraftItems() {
        std::vector<std::string> items;
        for (const MenuItem& item : ModelMenu().Items())
            if (item.id > kModelsListBaseId && item.id < kModelsListBaseId + kListIdBlock)
                items.push_back(item.caption + "=" + std::to_string(item.id) + (item.enabled ? "" : " grayed"));
        return items;
    }
    // The control panel as the application makes it, with its skin and the previews it
    // falls back to in the program folder.
    void UseControlPanel() {
        BmpSpec picture;
        picture.width = 2;
        picture.pixels = std::string(8, '\x40');
        folder.Write("cskin.bmp", BuildBmp(picture));
        folder.Write("thumbn.bmp", BuildBmp(picture));
        app->Services().controlPanel = MakeControlPanelWindow(*app);
    }
    // The message boxes shown so far (the script's log also records its other dialogs).
    size_t MessagesShown() {
        size_t count = 0;
        for (const DialogScript::Record& record : script.Log()) count += record.kind == "message" ? 1 : 0;
        return count;
    }
    std::vector<Packet> SentOfKind(GameMessageKind kind) {
        std::vector<Packet> found;
        for (const SentPacket& sent : net->outbound.sent)
            if (KindOf(sent.bytes) == static_cast<uint32_t>(kind)) found.push_back(sent.bytes);
        return found;
    }
    bool SettingsWritten() {
        FlushProfileCache();
        return ReadProfileString(folder.File("VL.INI"), "MainScreen", "Width", "") != "";
    }

    TempFolder folder;
    RecordingAudioDevice audio;
    DialogScript script;
    std::unique_ptr<Volantis> app;
    ScriptedNetSession* net = nullptr;            // owned by the application
    RecordingDevice* device = nullptr;            // owned by the application's framework
    std::string savedPort;
};

TEST_F(SessionEventsTest, JoinLoadsTheSessionSceneryAndListsItsAircraft) {
    Start();
    JoinField();
    EXPECT_TRUE(script.Log().empty());
    ASSERT_NE(app->Scene(), nullptr);
    EXPECT_EQ(app->Scene()->FilePath(), folder.File("SCENES/field/field.sce"));
    EXPECT_EQ(app->WindowTitle(), "Volantis Multiplayer:Field");
    EXPECT_EQ(ConnectionStatus, 3);
    EXPECT_EQ(SkipNextStep, 1);
    // No flown model until one is chosen; the server's start is kept for it.
    EXPECT_EQ(TheScene().mainInstance, nullptr);
    EXPECT_EQ(TheScene().serverStart.z, 20.0f);
    // The list file holds the resolved aircraft in the session's order, the Model menu the
    // aircraft from 42001 on.
    EXPECT_EQ(ReadFile(folder.File("modelmp.lst")),
              folder.File("MODELS/trainer.3dm") + "\n" + folder.File("MODELS/glider/glider.3dm") + "\n");
    EXPECT_EQ(AircraftItems(), (std::vector<std::string>{"Trainer=42001", "Glider=42002"}));

    // The second aircraft is flown at the server's start and announced as index 1.
    Command(42002);
    ASSERT_NE(TheScene().mainInstance, nullptr);
    EXPECT_EQ(TheScene().mainTitle, "Glider");
    EXPECT_EQ(TheScene().mainInstance->position.x, 10.0f);
    EXPECT_EQ(TheScene().mainInstance->position.z, 20.0f);
    EXPECT_EQ(app->WindowTitle(), "Volantis:Field; Glider");
    ASSERT_EQ(SentOfKind(GameMessageKind::ModelChoice).size(), 1u);
    uint32_t index = 99;
    ASSERT_TRUE(DecodeModelChoice(SentOfKind(GameMessageKind::ModelChoice)[0].data(),
                                  SentOfKind(GameMessageKind::ModelChoice)[0].size(), index));
    EXPECT_EQ(index, 1u);

    // The control panel's aircraft side shows the session's aircraft; its Start moves the
    // chosen entry to the front, and the item keeps its aircraft: the glider is still 1.
    EXPECT_EQ(ControlPanelForm({}).Titles(PanelSide::Aircraft), (std::vector<std::string>{"Trainer", "Glider"}));
    ModelsList->SelectById(42002);
    EXPECT_EQ(AircraftItems(), (std::vector<std::string>{"Glider=42003", "Trainer=42001"}));
    Command(42001);
    EXPECT_EQ(TheScene().mainTitle, "Trainer");
    Command(42003);
    EXPECT_EQ(TheScene().mainTitle, "Glider");
    const std::vector<Packet> choices = SentOfKind(GameMessageKind::ModelChoice);
    ASSERT_EQ(choices.size(), 3u);
    ASSERT_TRUE(DecodeModelChoice(choices[1].data(), choices[1].size(), index));
    EXPECT_EQ(index, 0u);
    ASSERT_TRUE(DecodeModelChoice(choices[2].data(), choices[2].size(), index));
    EXPECT_EQ(index, 1u);
    Frames(3);

    // A reply that repeats the session's description changes nothing: the scene and the
    // flown aircraft stay.
    const void* sceneBefore = app->Scene();
    const ModelSpawn* flownBefore = TheScene().mainInstance;
    JoinField();
    EXPECT_EQ(app->Scene(), sceneBefore);
    EXPECT_EQ(TheScene().mainInstance, flownBefore);
    EXPECT_EQ(TheScene().mainTitle, "Glider");
    // After the participants are cleared (a lost session) the same description joins afresh.
    app->Net().ClearThings();
    JoinField();
    EXPECT_EQ(TheScene().mainInstance, nullptr);
    Command(42001);
    Frames(2);

    // A second join replaces the list and its items.
    Login("field\\field.sce", {"glider\\glider.3dm"});
    EXPECT_EQ(AircraftItems(), (std::vector<std::string>{"Glider=42001"}));
    EXPECT_EQ(ModelMenu().CountOwnedBy(kModelsListBaseId), 2u);  // one separator, one item
    EXPECT_EQ(ReadFile(folder.File("modelmp.lst")), folder.File("MODELS/glider/glider.3dm") + "\n");
}

// The control panel is open (as at start) on the program folder's aircraft, the trainer
// first, when a session that offers only the glider is joined; the pilot clicks Start
// without choosing a line. The glider is flown in the session's scenery and announced as the
// session's aircraft 0, and the aircraft list file holds only the glider. Before, the
// panel kept the trainer's path: Start loaded the scene list's scenery with the trainer,
// announced nothing, and the panel wrote the program folder's list over the session's.
TEST_F(SessionEventsTest, StartInAPanelOpenSinceBeforeTheJoinFliesTheSessionsAircraft) {
    folder.Write("VL.INI", "[Main]\nInterfaceComm=none\n[MainScreen]\nWidth=800\nHeight=600\n");
    folder.Write("modelmp.def", "MODELS\\trainer.3dm\nMODELS\\glider\\glider.3dm\n");
    Start();
    app->Services().controlPanel = MakeControlPanelWindow(*app);
    app->Ui().SetScript(nullptr);
    Command(cmd::ControlPanel);
    Frames(2);
    const ImGuiWindow* panel = ImGui::FindWindowByName("Control Panel###CPanel");
    ASSERT_TRUE(panel && panel->Active);

    Login("field\\field.sce", {"glider\\glider.3dm"});
    Frames(1);
    Click(ImVec2(panel->Pos.x + 135, panel->Pos.y + 404));  // "Start"
    EXPECT_TRUE(app->MainMenu.IsEnabled(cmd::ControlPanel));
    ASSERT_NE(TheScene().mainInstance, nullptr);
    EXPECT_EQ(TheScene().mainTitle, "Glider");
    EXPECT_EQ(app->Scene()->FilePath(), folder.File("SCENES/field/field.sce"));
    EXPECT_EQ(app->WindowTitle(), "Volantis:Field; Glider");
    EXPECT_EQ(RecordingState, 0);
    const std::vector<Packet> choices = SentOfKind(GameMessageKind::ModelChoice);
    ASSERT_EQ(choices.size(), 1u);
    uint32_t index = 99;
    ASSERT_TRUE(DecodeModelChoice(choices[0].data(), choices[0].size(), index));
    EXPECT_EQ(index, 0u);
    EXPECT_EQ(ReadFile(folder.File("modelmp.lst")), folder.File("MODELS/glider/glider.3dm") + "\n");
    app->Ui().SetScript(&script);
}

// A quick-edit sheet on which the pilot presses OK: the values are applied.
class ApplyingQuickEdit final : public QuickEditSheet {
public:
    void Show(QParmObject&) override { QuickParametersChanged = 1; }
};

// The commands that load the scene anew, each taken in a session of the trainer and the
// glider while alice flies one of them and bob flies the trainer 30 m down the field.
// Afterwards the scene is the session's scenery with its aircraft: bob's trainer stands where
// he reported, listed and followed, and his next choice is shown; alice flies the aircraft
// the command names, announced to the others by its index in the session; the Model menu
// lists the session's two aircraft. Before, each of them loaded the scenery alone: bob's
// aircraft went for good (his choices found no session aircraft in the scene), alice's
// aircraft was announced by none of them, and Open Model added its file to the Model menu.
TEST_F(SessionEventsTest, CommandsThatLoadTheSceneAnewKeepTheSession) {
    ScopedCurrentFolder inFolder{folder.Path()};
    {
        // A short flight recorded offline on another scene with the trainer.
        RecFile file(folder.File("short.rec"));
        ASSERT_TRUE(file.OpenForRecording());
        file.Write(std::make_unique<RecHeader>("SCENES\\home\\home.sce", "MODELS\\trainer.3dm"));
        Matrix view;
        for (int i = 0; i < 4; ++i) view.m[i][i] = 1.0f;
        for (int frame = 1; frame <= 3; ++frame)
            file.Write(std::make_unique<RecFrameHeader>(view, 0.016 * frame, std::array<double, 4>{}));
    }
    enum class Take { OpenModel, Reload, SceneSheet, Playback };
    const struct {
        const char* name;
        int flownBefore;  // the command by which alice flies before (a Model-menu item, or Open Model)
        const char* answers;
        Take take;
        uint32_t flownAfter;  // the session's aircraft alice flies afterwards
        const char* title;
    } cases[] = {
        {"Open Model of an aircraft the session offers", 42001, "answer file Open ok path=glider/glider.3dm",
         Take::OpenModel, 1, "Glider"},
        {"Reload", 42002, "", Take::Reload, 1, "Glider"},
        {"Reload after Open Model", cmd::OpenModel, "answer file Open ok path=glider/glider.3dm", Take::Reload, 1,
         "Glider"},
        {"the applied scene sheet", 42001, "", Take::SceneSheet, 0, "Trainer"},
        {"the end of a playback", 42002, "answer file * ok path=short.rec\nanswer message \"Playback Finished\" ok",
         Take::Playback, 1, "Glider"},
    };
    // Each case on its own start (a failed check ends only its case).
    auto check = [&](const auto& c) {
        SCOPED_TRACE(c.name);
        CloseApp();
        Start();
        if (*c.answers) Answer(c.answers);
        JoinField();
        Arrives(kBob, "bob");
        Chooses(kBob, 0);
        Reports(kBob, {30.0f, 5.0f, 40.0f}, 1.0);
        Command(c.flownBefore);
        Frames(2);
        ASSERT_NE(RemoteOf(kBob), nullptr);
        const size_t announcedBefore = SentOfKind(GameMessageKind::ModelChoice).size();

        switch (c.take) {
            case Take::OpenModel: Command(cmd::OpenModel); break;
            case Take::Reload: Command(cmd::ReloadScene); break;
            case Take::SceneSheet:
                app->Services().quickEdit = std::make_unique<ApplyingQuickEdit>();
                Command(cmd::QuickEditScene);
                QuickParametersChanged = 0;
                break;
            case Take::Playback:
                app->Services().recorder = MakeFlightRecorder();
                Command(cmd::Play);
                ASSERT_EQ(RecordingState, 2);
                for (int frame = 0; frame < 20 && RecordingState == 2; ++frame) Frames(1);
                ASSERT_EQ(RecordingState, 0);
                break;
        }
        Frames(2);

        // The session's scenery, alice's aircraft flown and announced.
        EXPECT_EQ(app->Scene()->FilePath(), folder.File("SCENES/field/field.sce"));
        ASSERT_NE(TheScene().mainInstance, nullptr);
        EXPECT_EQ(TheScene().mainTitle, c.title);
        EXPECT_EQ(app->WindowTitle(), std::string("Volantis:Field; ") + c.title);
        const std::vector<Packet> announced = SentOfKind(GameMessageKind::ModelChoice);
        ASSERT_EQ(announced.size(), announcedBefore + 1);
        uint32_t index = 99;
        ASSERT_TRUE(DecodeModelChoice(announced.back().data(), announced.back().size(), index));
        EXPECT_EQ(index, c.flownAfter);

        // bob's trainer where he flies, listed and followed.
        ASSERT_NE(RemoteOf(kBob), nullptr);
        EXPECT_EQ(RemoteOf(kBob)->model, TheScene().ModelInSlot(TheScene().firstAircraftSlot));
        EXPECT_EQ(RemoteOf(kBob)->position, (Vector3{30.0f, 5.0f, 40.0f}));
        EXPECT_EQ(PlayerItems(), (std::vector<std::string>{"bob=44000"}));
        Command(44000);
        EXPECT_EQ(Volantis::StatusLine(), "Status:Looking at Player bob");
        EXPECT_EQ(PlayerViews->CurrentState(), RemoteOf(kBob));
        // His next choice is shown.
        Chooses(kBob, 1);
        ASSERT_NE(RemoteOf(kBob), nullptr);
        EXPECT_EQ(RemoteOf(kBob)->model, TheScene().ModelInSlot(TheScene().firstAircraftSlot + 1));

        // The Model menu: the session's aircraft, each once.
        std::vector<std::string> titles;
        for (const std::string& item : AircraftItems()) titles.push_back(item.substr(0, item.find('=')));
        std::sort(titles.begin(), titles.end());
        EXPECT_EQ(titles, (std::vector<std::string>{"Glider", "Trainer"}));
        Frames(2);
        EXPECT_TRUE(script.Unexpected().empty());
    };
    for (const auto& c : cases) check(c);
}

// The 3D object of a model: one billboard of the given size.
std::string Sheet(int size) {
    return "[3DObjects]\nSheet\n[Sheet]\nType=BillboardStatic\nMapFile=sheet.bmp\nTransparencyMode=NoTransparency\n"
           "MeshXRes=2\nMeshYRes=2\nDoubleSided=1\nScaleX=" +
           std::to_string(size) + "\nScaleY=" + std::to_string(size) + "\n";
}

// A session of a strip (a pad at x 5) with the trainer and the glider, each model one
// billboard; every placement drawn is logged (also those that the test window's narrow view
// would cull), and the program's messages are captured.
class SessionRecordingTest : public SessionEventsTest {
protected:
    void SetUp() override {
        SessionEventsTest::SetUp();
        folder.Write("MAPS/sheet.bmp", TinyGreyBmp());
        folder.Write("MODELS/pad.3dm", "[Main]\nShortTitle=Pad\n" + Sheet(4));
        folder.Write("SCENES/strip/strip.sce",
                     "[Main]\nShortTitle=Strip\n[Viewer]\nPositionZ=-30\n[Models]\nPad\n[Pad]\nFileName=pad.3dm\n"
                     "[SpawnList]\nPadA\n[PadA]\nModelName=Pad\nPositionX=5\n");
        folder.Write("MODELS/trainer.3dm", AircraftModel("Trainer", Sheet(1)));
        folder.Write("MODELS/glider/glider.3dm", AircraftModel("Glider", Sheet(2)));
        savedSink = SetMessageSink(&messages);
        savedCulling = ViewCullingEnabled;
        ViewCullingEnabled = false;
    }
    void TearDown() override {
        SetMessageSink(savedSink);
        ViewCullingEnabled = savedCulling;
        SessionEventsTest::TearDown();
    }
    void StartRecorder() {
        Start();
        app->Services().recorder = MakeFlightRecorder();
    }
    void JoinStrip() { Login("strip\\strip.sce", {"trainer.3dm", "glider\\glider.3dm"}); }
    // The translation of every grid draw (indexed) since the log was cleared.
    std::vector<std::array<float, 3>> Placements() const {
        std::vector<std::array<float, 3>> at;
        for (const auto& draw : device->Draws())
            if (draw.indexed) at.push_back({draw.World().m[3][0], draw.World().m[3][1], draw.World().m[3][2]});
        return at;
    }
    static long DrawsNear(const std::vector<std::array<float, 3>>& at, float x, float z) {
        return std::count_if(at.begin(), at.end(),
                             [&](const auto& a) { return std::abs(a[0] - x) < 0.5f && std::abs(a[2] - z) < 0.5f; });
    }
    // The scene and model paths of the recording's headers, in file order.
    std::vector<std::pair<std::string, std::string>> Headers(const std::string& path) {
        std::vector<std::pair<std::string, std::string>> headers;
        RecFile file(path);
        file.OpenForPlayback();
        while (file.PeekType() > 0)
            if (auto entry = file.ReadNext(); entry && entry->type == kRecHeader)
                headers.emplace_back(static_cast<RecHeader&>(*entry).scenePath, static_cast<RecHeader&>(*entry).modelPath);
        return headers;
    }
    // Plays the recording to its end; the placements its frames drew.
    std::vector<std::array<float, 3>> Played() {
        messages.Clear();
        Command(cmd::Play);
        EXPECT_EQ(RecordingState, 2);
        Frames(1);  // the header: the recorded scene is loaded
        device->ClearLog();
        for (int frame = 0; frame < 30 && RecordingState == 2; ++frame) Frames(1);
        EXPECT_EQ(RecordingState, 0);
        for (const auto& message : messages.Messages()) EXPECT_NE(message.title, "Playback") << message.text;
        return Placements();
    }

    CapturingMessageSink messages;
    MessageSink* savedSink = nullptr;
    bool savedCulling = true;
};

// alice flies the glider in a session of the trainer and the glider, bob the trainer, and
// alice records a few frames. The recording is played in the session, and again in a later
// run without a session. Each playback draws what was drawn while recording (the
// scenery's pad, alice's glider and bob's trainer at their placements) and says nothing of
// other scene files; its end brings back the session's scene, or the scene in use alone.
// Before, the recording's header named the scenery and no model, and the playback loaded
// the scenery alone: the aircraft's objects, numbered after the session's aircraft in the
// session's scene, named objects it did not have, so neither aircraft was drawn and the
// playback said it was made with other scene files.
TEST_F(SessionRecordingTest, AFlightRecordedInTheSessionPlaysBackWhatWasFlown) {
    ScopedCurrentFolder inFolder{folder.Path()};
    StartRecorder();
    Answer("answer file * ok path=flight\nanswer file * ok path=flight.rec\n"
           "answer message \"Playback Finished\" ok");
    JoinStrip();
    Arrives(kBob, "bob");
    Chooses(kBob, 0);
    Reports(kBob, {15.0f, 2.0f, 30.0f}, 1.0);
    FromServer(EncodePartFlag(NetPacketType::RelayedMessage, kBob, 0, 1));  // his trainer's sheet shown
    Command(42002);
    Frames(2);
    ASSERT_EQ(TheScene().mainTitle, "Glider");

    Command(cmd::Record);
    ASSERT_EQ(RecordingState, 1);
    device->ClearLog();
    Frames(3);
    const std::vector<std::array<float, 3>> live = Placements();
    Command(cmd::Stop);
    // Three frames of the pad, alice's glider at the server's start and bob's trainer.
    EXPECT_EQ(DrawsNear(live, 5.0f, 0.0f), 3);
    EXPECT_EQ(DrawsNear(live, 10.0f, 20.0f), 3);
    EXPECT_EQ(DrawsNear(live, 15.0f, 30.0f), 3);
    // The file names the scenery with the glider flown, then each of the session's aircraft.
    const std::string trainer = folder.File("MODELS/trainer.3dm"), glider = folder.File("MODELS/glider/glider.3dm");
    EXPECT_EQ(Headers(folder.File("flight.rec")),
              (std::vector<std::pair<std::string, std::string>>{
                  {folder.File("SCENES/strip/strip.sce"), glider}, {"", trainer}, {"", glider}}));

    // Played in the session, then in a run that joins none.
    for (const bool inSession : {true, false}) {
        SCOPED_TRACE(inSession ? "in the session" : "alone");
        if (!inSession) {
            CloseApp();
            StartRecorder();
            Answer("answer file * ok path=flight.rec\nanswer message \"Playback Finished\" ok");
            Frames(2);
        }
        EXPECT_EQ(Played(), live);

        // The scene in use before comes back: the session's, with alice's glider and bob's
        // trainer, or the scene list's alone.
        Frames(1);
        if (inSession) {
            EXPECT_EQ(app->Scene()->FilePath(), folder.File("SCENES/strip/strip.sce"));
            EXPECT_EQ(TheScene().mainTitle, "Glider");
            ASSERT_NE(RemoteOf(kBob), nullptr);
            EXPECT_EQ(RemoteOf(kBob)->model, TheScene().ModelInSlot(TheScene().firstAircraftSlot));
        } else {
            EXPECT_EQ(app->Scene()->FilePath(), folder.File("SCENES/home/home.sce"));
            EXPECT_EQ(TheScene().mainInstance, nullptr);
        }
        EXPECT_TRUE(script.Unexpected().empty());
    }
}

// A recording that runs on while the session's scene or its flown aircraft changes: it
// begins alone in the home scene, goes on through the join (the strip and its aircraft, none
// flown yet), the trainer and then the glider chosen from the Model menu. Each change gets
// the headers of the session's scene with what is flown from then on, and the playback
// draws every frame as it was drawn. Before, the join wrote no header (the playback went on drawing the strip's frames
// with the home scene's numbers) and an aircraft choice wrote none either.
TEST_F(SessionRecordingTest, ARecordingGoingOnThroughTheJoinAndAircraftChoicesNamesEachScene) {
    ScopedCurrentFolder inFolder{folder.Path()};
    StartRecorder();
    Answer("answer file * ok path=flight\nanswer file * ok path=flight.rec\n"
           "answer message \"Playback Finished\" ok");
    Frames(2);
    Command(cmd::Record);
    ASSERT_EQ(RecordingState, 1);
    device->ClearLog();
    Frames(1);
    JoinStrip();
    Frames(2);
    Command(42001);
    Frames(2);
    Command(42002);
    Frames(2);
    const std::vector<std::array<float, 3>> live = Placements();
    Command(cmd::Stop);
    EXPECT_EQ(DrawsNear(live, 5.0f, 0.0f), 6);    // the strip's pad, from the join on
    EXPECT_EQ(DrawsNear(live, 10.0f, 20.0f), 4);  // the trainer, then the glider

    const std::string strip = folder.File("SCENES/strip/strip.sce"), trainer = folder.File("MODELS/trainer.3dm"),
                      glider = folder.File("MODELS/glider/glider.3dm");
    EXPECT_EQ(Headers(folder.File("flight.rec")),
              (std::vector<std::pair<std::string, std::string>>{{folder.File("SCENES/home/home.sce"), ""},
                                                               {strip, ""}, {"", trainer}, {"", glider},
                                                               {strip, trainer}, {"", trainer}, {"", glider},
                                                               {strip, glider}, {"", trainer}, {"", glider}}));
    EXPECT_EQ(Played(), live);
    EXPECT_TRUE(script.Unexpected().empty());
}

// Open Model in a session of the glider alone: the trainer is refused with a message that
// names what the session offers, and a spectator flies nothing; the scene, the flown
// aircraft, the announcements and the Model menu stay as they were. Before, the trainer
// was flown in the scenery alone (unannounced) and added to the Model menu.
TEST_F(SessionEventsTest, OpenModelOfAnAircraftNotOfferedOrByASpectatorChangesNothing) {
    const struct {
        const char* name;
        bool mayFly;
        const char* file;
        const char* said;
    } cases[] = {
        {"a pilot opens the trainer", true, "trainer.3dm", "The session offers:\n    glider\\glider.3dm\n"},
        {"a spectator opens the glider", false, "glider/glider.3dm", "Spectator"},
    };
    auto check = [&](const auto& c) {
        SCOPED_TRACE(c.name);
        CloseApp();
        Start();
        Answer("answer message \"Session is Passworded\" ok");
        Answer(std::string("answer file Open ok path=") + c.file);
        Answer("answer message \"Open Model\" ok");
        Login("field\\field.sce", {"glider\\glider.3dm"}, c.mayFly);
        if (c.mayFly) Command(42001);
        Frames(1);
        const void* scene = app->Scene();
        const ModelSpawn* flown = TheScene().mainInstance;
        const std::string title = app->WindowTitle();
        const size_t announced = SentOfKind(GameMessageKind::ModelChoice).size();

        Command(cmd::OpenModel);
        ASSERT_FALSE(script.Log().empty());
        EXPECT_EQ(script.Log().back().title, "Open Model");
        EXPECT_NE(script.Log().back().text.find(c.said), std::string::npos) << script.Log().back().text;
        EXPECT_EQ(app->Scene(), scene);
        EXPECT_EQ(TheScene().mainInstance, flown);
        EXPECT_EQ(app->WindowTitle(), title);
        EXPECT_EQ(SentOfKind(GameMessageKind::ModelChoice).size(), announced);
        EXPECT_EQ(AircraftItems().size(), 1u);
        EXPECT_EQ(AircraftItems()[0].substr(0, 7), "Glider=");
        Frames(1);
        EXPECT_TRUE(script.Unexpected().empty());
    };
    for (const auto& c : cases) check(c);
}

// File > Open Scene in a session of the trainer and the glider, while alice flies the trainer
// and bob flies the trainer 30 m down the field; alice then takes the glider by one of the
// ways a pilot has. Another scene (whose own models are a windsock and a hangar) is refused
// with a message titled "Open Scene" that names the session's scenery, and nothing changes;
// the session's own scenery is loaded anew with alice's trainer, as Reload does. Either way
// the glider is then flown from the server's start and announced as the session's aircraft
// 1, bob stays listed and drawn, and looking at him shows his trainer. Before, Open Scene
// loaded the other scene alone: the glider's index flew the scene's hangar while the others
// were told "glider", and bob stayed listed with nothing drawn.
TEST_F(SessionEventsTest, OpenSceneInASessionKeepsTheSessionsSceneForEveryWayOfFlying) {
    folder.Write("SCENES/other/other.sce", "[Main]\nShortTitle=Other\n[Models]\nWindsock\nHangar\n"
                                           "[Windsock]\nFileName=windsock.3dm\n[Hangar]\nFileName=hangar.3dm\n");
    folder.Write("SCENES/other/windsock.3dm", AircraftModel("Windsock"));
    folder.Write("SCENES/other/hangar.3dm", AircraftModel("Hangar"));
    enum class Fly { ModelItem, OpenModel, PanelStart };
    const struct {
        const char* name;
        const char* scene;  // chosen in the Open Scene dialog
        bool refused;
        Fly fly;
    } cases[] = {
        {"another scene, then the Model menu's glider", "SCENES/other/other.sce", true, Fly::ModelItem},
        {"another scene, then Open Model of the glider", "SCENES/other/other.sce", true, Fly::OpenModel},
        {"another scene, then the control panel's Start on the glider", "SCENES/other/other.sce", true,
         Fly::PanelStart},
        {"the session's scenery, then the Model menu's glider", "SCENES/field/field.sce", false, Fly::ModelItem},
        {"the session's scenery, then the control panel's Start on the glider", "SCENES/field/field.sce", false,
         Fly::PanelStart},
    };
    // The position of the session's aircraft of that index in its list (and menu), and its item.
    auto listed = [](int32_t index) {
        int position = 0;
        for (const MenuEntry& entry : ModelsList->Entries()) {
            if (entry.listIndex == index) return std::pair(position, entry.commandId);
            ++position;
        }
        return std::pair(-1, 0);
    };
    auto check = [&](const auto& c) {
        SCOPED_TRACE(c.name);
        CloseApp();
        Start();
        UseControlPanel();
        Answer(std::string("answer file Open ok path=") + c.scene);
        Answer("answer message \"Open Scene\" ok");
        JoinField();
        Arrives(kBob, "bob");
        Chooses(kBob, 0);
        Reports(kBob, {30.0f, 5.0f, 40.0f}, 1.0);
        Command(42001);
        Frames(2);
        const void* sceneBefore = app->Scene();
        const std::string startScene = ScenesList->CurrentPath();
        const size_t announcedBefore = SentOfKind(GameMessageKind::ModelChoice).size();
        const size_t saidBefore = MessagesShown();

        Command(cmd::OpenScene);
        Frames(2);
        EXPECT_EQ(app->Scene()->FilePath(), folder.File("SCENES/field/field.sce"));
        const std::vector<Packet> announced = SentOfKind(GameMessageKind::ModelChoice);
        // The message that was shown last, if any.
        auto lastSaid = [&] {
            const std::vector<DialogScript::Record> log = script.Log();
            for (auto record = log.rbegin(); record != log.rend(); ++record)
                if (record->kind == "message") return *record;
            return DialogScript::Record {};
        };
        uint32_t index = 99;
        if (c.refused) {
            EXPECT_EQ(MessagesShown(), saidBefore + 1);
            EXPECT_EQ(lastSaid().title, "Open Scene");
            EXPECT_NE(lastSaid().text.find("The session's scenery:\n    field\\field.sce\n"), std::string::npos)
                << lastSaid().text;
            EXPECT_EQ(app->Scene(), sceneBefore);
            EXPECT_EQ(announced.size(), announcedBefore);
        } else {
            // Loaded anew: alice's trainer flown again and announced.
            EXPECT_EQ(MessagesShown(), saidBefore);
            EXPECT_EQ(announced.size(), announcedBefore + 1);
            EXPECT_TRUE(DecodeModelChoice(announced.back().data(), announced.back().size(), index));
            EXPECT_EQ(index, 0u);
        }
        EXPECT_EQ(TheScene().mainTitle, "Trainer");
        // The scene list's entry for the next start stays.
        EXPECT_EQ(ScenesList->CurrentPath(), startScene);
        // bob is listed and drawn, and looking at him shows his trainer.
        EXPECT_NE(RemoteOf(kBob), nullptr);
        EXPECT_EQ(PlayerItems(), (std::vector<std::string>{"bob=44000"}));
        Command(44000);
        EXPECT_EQ(Volantis::StatusLine(), "Status:Looking at Player bob");
        EXPECT_EQ(PlayerViews->CurrentState(), RemoteOf(kBob));
        if (RemoteOf(kBob)) {
            EXPECT_EQ(RemoteOf(kBob)->model->ShortTitle, "Trainer");
        }

        // The glider, by the case's way.
        const auto [gliderLine, gliderItem] = listed(1);
        ASSERT_GE(gliderLine, 0);
        switch (c.fly) {
            case Fly::ModelItem: Command(gliderItem); break;
            case Fly::OpenModel:
                Answer("answer file Open ok path=glider/glider.3dm");
                Command(cmd::OpenModel);
                break;
            case Fly::PanelStart:
                Answer("answer dialog \"Control Panel\" ok aircraft=" + std::to_string(gliderLine));
                Command(cmd::ControlPanel);
                break;
        }
        Frames(2);
        // Flown from the server's start, announced as the session's aircraft 1; bob is
        // still looked at.
        EXPECT_EQ(TheScene().mainTitle, "Glider");
        ASSERT_NE(TheScene().mainInstance, nullptr);
        EXPECT_EQ(TheScene().mainInstance->model->ShortTitle, "Glider");
        EXPECT_EQ(TheScene().mainInstance->model, TheScene().SessionAircraft(1));
        EXPECT_EQ(app->WindowTitle(), "Volantis:Field; Glider");
        const std::vector<Packet> after = SentOfKind(GameMessageKind::ModelChoice);
        ASSERT_FALSE(after.empty());
        ASSERT_TRUE(DecodeModelChoice(after.back().data(), after.back().size(), index));
        EXPECT_EQ(index, 1u);
        ASSERT_NE(RemoteOf(kBob), nullptr);
        EXPECT_EQ(PlayerViews->CurrentState(), RemoteOf(kBob));
        EXPECT_EQ(RemoteOf(kBob)->model->ShortTitle, "Trainer");
        Frames(2);
        EXPECT_TRUE(script.Unexpected().empty());
    };
    for (const auto& c : cases) check(c);
}

// A spectator flies nothing by any way a pilot flies a session aircraft: the Model menu's
// item (grayed, but a script or a repeated command still sends it), Open Model and the
// control panel's Start each tell him that he flies no aircraft in the session; nothing is
// flown, announced or moved in the list. Before, the Model menu's item flew the aircraft on
// his own screen, which nobody else saw, and Start closed the panel without a word.
TEST_F(SessionEventsTest, ASpectatorFliesNoSessionAircraftByAnyWay) {
    enum class Fly { ModelItem, OpenModel, PanelStart };
    const struct {
        const char* name;
        Fly fly;
        const char* title;  // of the message that says so
    } cases[] = {
        {"the Model menu's item", Fly::ModelItem, "Model"},
        {"Open Model", Fly::OpenModel, "Open Model"},
        {"the control panel's Start", Fly::PanelStart, "Model"},
    };
    auto check = [&](const auto& c) {
        SCOPED_TRACE(c.name);
        CloseApp();
        Start();
        UseControlPanel();
        Answer("answer message \"Session is Passworded\" ok");
        Login("field\\field.sce", {"trainer.3dm", "glider\\glider.3dm"}, false);
        const std::vector<std::string> items = AircraftItems();
        const void* scene = app->Scene();
        const size_t said = MessagesShown();
        Answer(std::string("answer message \"") + c.title + "\" ok");
        switch (c.fly) {
            case Fly::ModelItem: Command(42002); break;
            case Fly::OpenModel:
                Answer("answer file Open ok path=glider/glider.3dm");
                Command(cmd::OpenModel);
                break;
            case Fly::PanelStart:
                Answer("answer dialog \"Control Panel\" ok aircraft=1");
                Command(cmd::ControlPanel);
                break;
        }
        Frames(2);
        ASSERT_EQ(MessagesShown(), said + 1);
        EXPECT_EQ(script.Log().back().title, c.title);
        EXPECT_EQ(script.Log().back().text,
                  "You have joined this Skyfair session as Spectator: you fly no aircraft in it.");
        EXPECT_EQ(app->Scene(), scene);
        EXPECT_EQ(TheScene().mainInstance, nullptr);
        EXPECT_TRUE(SentOfKind(GameMessageKind::ModelChoice).empty());
        EXPECT_EQ(AircraftItems(), items);
        EXPECT_TRUE(script.Unexpected().empty());
    };
    for (const auto& c : cases) check(c);
}

TEST_F(SessionEventsTest, SpectatorsGetTheMessageAndGrayedAircraft) {
    Start();
    Answer("answer message \"Session is Passworded\" ok");
    Login("field\\field.sce", {"trainer.3dm"}, false);
    ASSERT_EQ(script.Log().size(), 1u);
    EXPECT_EQ(script.Log()[0].text, "You have joined as Spectator.");
    EXPECT_EQ(AircraftItems(), (std::vector<std::string>{"Trainer=42001 grayed"}));
}

TEST_F(SessionEventsTest, EmptySceneryOrAFullServerKeepsTheScene) {
    Start();
    const std::string before = app->Scene()->FilePath();
    Answer("answer message \"Sever Connection Error\" ok repeat");
    LoginReplyData reply;
    reply.sessionBlock = {0, 0};
    FromServer(EncodeLoginReply(reply));
    ServerConfigData full;
    full.serverFull = 1;
    FromServer(EncodeServerConfig(full));
    ASSERT_EQ(script.Log().size(), 2u);
    for (const auto& record : script.Log()) EXPECT_EQ(record.text, "Cannot Connect - Server is Probably Full");
    ASSERT_NE(app->Scene(), nullptr);
    EXPECT_EQ(app->Scene()->FilePath(), before);
    EXPECT_EQ(ModelsList, nullptr);
}

// A full server is said once however often its configuration comes (each retry meets it; it
// used to be a message box every time), and the status line keeps naming it while the
// search goes on.
TEST_F(SessionEventsTest, AFullServerIsSaidOnceAndTheStatusLineKeepsNamingIt) {
    Start();
    Answer("answer message \"Sever Connection Error\" ok repeat");
    ServerConfigData full;
    full.serverFull = 1;
    for (int retry = 0; retry < 4; ++retry) FromServer(EncodeServerConfig(full));
    ASSERT_EQ(script.Log().size(), 1u);
    EXPECT_EQ(script.Log()[0].text, "Cannot Connect - Server is Probably Full");
    ConnectionStatus = 1;
    EXPECT_EQ(app->StatusLine(), "Failed to Connect - Retrying every 3 Minutes... - Refused: the server is full");
}

TEST_F(SessionEventsTest, RefusedOrMissingServerNamesCloseTheProgramWithTheSettingsWritten) {
    folder.Write("field.sce", "[Main]\nShortTitle=Beside\n");  // in the program folder
    const struct {
        const char* name;
        std::string scenery;
        std::vector<std::string> aircraft;
        const char* title;
        std::string shownName;
        std::string listFile;  // what modelmp.lst holds afterwards
    } cases[] = {
        {"absolute scenery", folder.File("SCENES/field/field.sce"), {}, "Local Scenery File(s) Missing",
         folder.File("SCENES/field/field.sce"), "none"},
        {"scenery above the data folders", "..\\SCENES\\field\\field.sce", {}, "Local Scenery File(s) Missing",
         "..\\SCENES\\field\\field.sce", "none"},
        {"drive-letter scenery", "C:\\field.sce", {}, "Local Scenery File(s) Missing", "C:\\field.sce", "none"},
        {"missing scenery", "lake.sce", {}, "Local Scenery File(s) Missing", "lake.sce", "none"},
        {"second aircraft missing", "field\\field.sce", {"trainer.3dm", "biplane.3dm"}, "Local Model File(s) Missing",
         "biplane.3dm", folder.File("MODELS/trainer.3dm") + "\n"},
        {"aircraft reaching out", "field\\field.sce", {"glider/../../VL.INI"}, "Local Model File(s) Missing",
         "glider/../../VL.INI", ""},
        {"absolute aircraft", "field\\field.sce", {folder.File("MODELS/trainer.3dm")}, "Local Model File(s) Missing",
         folder.File("MODELS/trainer.3dm"), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::remove(folder.File("modelmp.lst").c_str());
        folder.Write("VL.INI", "[Main]\nInterfaceComm=none\n");
        Start();
        DialogScript answers;
        std::string error;
        ASSERT_TRUE(answers.AddLines(std::string("answer message \"") + c.title + "\" ok\n", error)) << error;
        app->Ui().SetScript(&answers);
        Login(c.scenery, c.aircraft);
        ASSERT_EQ(answers.Log().size(), 1u);
        const std::string kind = std::string(c.title).find("Scenery") != std::string::npos ? "Sceney" : "Model";
        EXPECT_NE(answers.Log()[0].text.find("The " + kind + " Requested by the Skyfair Server\n\"" + c.shownName +
                                             "\" was not found in your system."),
                  std::string::npos)
            << answers.Log()[0].text;
        EXPECT_FALSE(app->PumpMessages(false));
        EXPECT_TRUE(SettingsWritten());
        if (std::string(c.listFile) == "none")
            EXPECT_FALSE(std::ifstream(folder.File("modelmp.lst")).good());
        else
            EXPECT_EQ(ReadFile(folder.File("modelmp.lst")), c.listFile);
        CloseApp();
    }
}

TEST_F(SessionEventsTest, OtherPlayersFlyFollowAndLeave) {
    Start();
    app->HandleCommand(cmd::Chat, CommandSource::Menu);
    JoinField();
    Arrives(kBob, "bob");
    Arrives(kCarol, "carol");
    EXPECT_TRUE(PlayerItems().empty());  // listed once they fly
    Chooses(kBob, 0);
    Chooses(kCarol, 1);
    EXPECT_EQ(PlayerItems(), (std::vector<std::string>{"bob=44000", "carol=44001"}));  // slot order: 1, 3
    ASSERT_NE(RemoteOf(kBob), nullptr);
    ASSERT_NE(RemoteOf(kCarol), nullptr);
    EXPECT_EQ(RemoteOf(kBob)->model, TheScene().ModelInSlot(TheScene().firstAircraftSlot));
    EXPECT_EQ(RemoteOf(kCarol)->model, TheScene().ModelInSlot(TheScene().firstAircraftSlot + 1));
    // Hidden far away until the first report.
    EXPECT_EQ(Client().GetThing(kBob)->position.x, 20000.0f);
    Reports(kBob, {30.0f, 5.0f, 40.0f}, 1.0);
    Frames(2);
    EXPECT_EQ(RemoteOf(kBob)->position.x, 30.0f);

    // The players submenu sits behind the fixed items; an item of another owner at the first
    // place of a list's block (below the scene list's separator, where no scene is offered)
    // survives every rebuild.
    size_t separator = 0;
    while (separator < Skyfair().ItemCount() && Skyfair().ItemAt(separator)->owner != kScenesListBaseId) ++separator;
    ASSERT_LT(separator, Skyfair().ItemCount());
    Skyfair().InsertAt(separator + 1, MenuItem::Command(kScenesListBaseId + 1, "Field", kScenesListBaseId));
    Chooses(kBob, 1);  // a new aircraft replaces the old one
    EXPECT_EQ(RemoteCount(), 2u);
    EXPECT_EQ(RemoteOf(kBob)->model, TheScene().ModelInSlot(TheScene().firstAircraftSlot + 1));
    size_t sceneItems = 0;
    for (const MenuItem& item : Skyfair().Items()) sceneItems += item.caption == "Field" ? 1 : 0;
    EXPECT_EQ(sceneItems, 1u);
    EXPECT_EQ(PlayerItems(), (std::vector<std::string>{"bob=44000", "carol=44001"}));

    // Following bob: the status names him; 40032 steps to carol, past the last to none;
    // 40103 ends following.
    Command(44000);
    EXPECT_EQ(FollowParticipant, 1);
    EXPECT_TRUE(app->Scene()->GroundViewer());
    EXPECT_EQ(Volantis::StatusLine(), "Status:Looking at Player bob");
    EXPECT_EQ(PlayerViews->CurrentState(), RemoteOf(kBob));
    Command(cmd::NextPlayerView);
    EXPECT_EQ(FollowParticipant, 1);
    EXPECT_EQ(Volantis::StatusLine(), "Status:Looking at Player carol");
    EXPECT_EQ(PlayerViews->CurrentState(), RemoteOf(kCarol));
    Command(cmd::NextPlayerView);
    EXPECT_EQ(FollowParticipant, 0);
    Command(cmd::NextPlayerView);
    EXPECT_EQ(Volantis::StatusLine(), "Status:Looking at Player bob");
    Command(cmd::LookAtMyModel);
    EXPECT_EQ(FollowParticipant, 0);
    EXPECT_EQ(Volantis::StatusLine(), "Status:Normal");

    // carol leaves while followed: her aircraft goes, following ends.
    Command(44001);
    ASSERT_EQ(FollowParticipant, 1);
    FromServer(EncodeLeave(NetPacketType::RelayedMessage, kCarol));
    EXPECT_EQ(PlayerItems(), (std::vector<std::string>{"bob=44000"}));
    EXPECT_EQ(RemoteCount(), 1u);
    EXPECT_EQ(FollowParticipant, 0);
    // bob, followed, stays followed across a rebuild that moves him: carol comes back in
    // front of him (slot 0).
    Command(44000);
    Arrives(0x20, "carol");
    Chooses(0x20, 0);
    EXPECT_EQ(PlayerItems(), (std::vector<std::string>{"carol=44000", "bob=44001"}));
    EXPECT_EQ(FollowParticipant, 1);
    EXPECT_EQ(Volantis::StatusLine(), "Status:Looking at Player bob");
    Frames(2);

    EXPECT_EQ(app->Chat()->Lines(), (std::vector<std::string>{"Player bob has Joined.", "Player carol has Joined.",
                                                               "Player carol has Left.", "Player carol has Joined."}));

    // A lost session clears the slots: the other aircraft go, the menu empties, following
    // ends; the scene item stays.
    app->Net().ClearThings();
    EXPECT_EQ(RemoteCount(), 0u);
    EXPECT_TRUE(PlayerItems().empty());
    EXPECT_EQ(FollowParticipant, 0);
    EXPECT_EQ(Volantis::StatusLine(), "Status:Normal");
    sceneItems = 0;
    for (const MenuItem& item : Skyfair().Items()) sceneItems += item.caption == "Field" ? 1 : 0;
    EXPECT_EQ(sceneItems, 1u);
    Frames(2);
}

namespace {
double participantNow = 0.0;
double ParticipantNow() { return participantNow; }
}  // namespace

// bob flies along x at 10 m/s and reports every 150 ms; each report arrives 6 ms before the
// frame that drains it (the network thread queues it, the main thread drains it before the
// frame). His aircraft, and the point the camera looks at while he is followed, move on
// every frame between the reports, not only when a report comes.
TEST_F(SessionEventsTest, AnotherAircraftMovesEveryFrameBetweenItsReports) {
    Start();
    JoinField();
    Command(42001);  // the own trainer flies
    Arrives(kBob, "bob");
    Chooses(kBob, 0);
    ASSERT_NE(RemoteOf(kBob), nullptr);
    Command(44000);
    ASSERT_EQ(FollowParticipant, 1);
    SetParticipantClockSource(ParticipantNow);
    const double start = 100.0;
    double nextReport = start;
    std::vector<float> seen, looked;
    for (int frame = 0; frame < 60; ++frame) {
        const double frameTime = start + 0.016 * frame;
        if (frameTime >= nextReport) {
            participantNow = frameTime - 0.006;  // it arrives
            PositionData data;
            data.position = {static_cast<float>(10.0 * (nextReport - start)), 5.0f, 40.0f};
            data.senderTime = 7.0 + (nextReport - start);
            const Packet packet = EncodePosition(NetPacketType::RelayedMessage, kBob, data);
            ASSERT_TRUE(net->queue.Push(0, packet.data(), packet.size()));
            nextReport += 0.150;
        }
        participantNow = frameTime;
        app->Net().DeliverReceived();  // the idle pass, just before the frame
        Frames(1);
        seen.push_back(RemoteOf(kBob)->position.x);
        looked.push_back(PlayerViews->ViewedPosition().x);
    }
    // From the third report on (frame 19) the aircraft is carried on between reports.
    for (size_t i = 20; i < seen.size(); ++i) {
        EXPECT_GT(seen[i], seen[i - 1]) << "frame " << i;
        EXPECT_GT(looked[i], looked[i - 1]) << "frame " << i;
        // Where a steady 10 m/s puts it (one frame of slack for the arrival offset).
        EXPECT_NEAR(seen[i], 10.0 * 0.016 * static_cast<double>(i), 0.35) << "frame " << i;
    }
}

TEST_F(SessionEventsTest, AircraftIndexesOutsideTheSessionShowNothing) {
    Start();
    // Before any join, nothing can be shown.
    Arrives(kBob, "bob");
    Chooses(kBob, 0);
    EXPECT_EQ(PlayerItems(), (std::vector<std::string>{"bob=44000"}));
    JoinField();
    for (uint32_t index : {2u, 0xFFFFFFFFu, 0x80000000u}) {
        Chooses(kBob, index);
        EXPECT_EQ(RemoteCount(), 0u) << index;
    }
    Chooses(kBob, 1);
    EXPECT_EQ(RemoteCount(), 1u);
    Chooses(kBob, 7);  // the aircraft it flew goes
    EXPECT_EQ(RemoteCount(), 0u);
    // The accelerator's repeat of the last model event, and an id past the listed players.
    Chooses(kBob, 0);
    Command(cmd::ParticipantModel);
    EXPECT_EQ(RemoteCount(), 1u);
    Command(44005);
    EXPECT_EQ(FollowParticipant, 0);
    Frames(2);
}

TEST_F(SessionEventsTest, ParticipantsWithOneModelKeepTheirOwnSounds) {
    Start();
    JoinField();
    Arrives(kBob, "bob");
    Arrives(kCarol, "carol");
    Chooses(kBob, 1);
    Chooses(kCarol, 1);
    ASSERT_NE(RemoteOf(kBob), nullptr);
    ASSERT_NE(RemoteOf(kCarol), nullptr);
    // Each instance carries its participant's id as the owner of its sounds.
    EXPECT_EQ(RemoteOf(kBob)->participant->identifier & 0xFFFFu, kBob);
    EXPECT_EQ(RemoteOf(kCarol)->participant->identifier & 0xFFFFu, kCarol);

    FromServer(EncodeSoundState(NetPacketType::RelayedMessage, kBob, SoundAt(11000)));
    FromServer(EncodeSoundState(NetPacketType::RelayedMessage, kCarol, SoundAt(22000)));
    // The glider's sound is the last buffer made.
    Model* glider = TheScene().ModelInSlot(TheScene().firstAircraftSlot + 1);
    ASSERT_NE(glider, nullptr);
    ASSERT_FALSE(glider->Sounds.empty());
    auto* sound = static_cast<Sound*>(glider->Sounds.front().get());
    ASSERT_NE(sound->SoundBuffer, nullptr);
    const std::shared_ptr<RecordedBuffer> buffer = audio.buffers.back();
    Frames(1);  // the first step after the join is skipped
    for (int i = 0; i < 5; ++i) {
        Frames(1);
        EXPECT_EQ(buffer->frequency, 11000);  // bob's: carol's state never takes his sound
    }
    EXPECT_EQ(sound->OwnerId, kBob);
    // bob leaves: his sound is given back and carol's takes it.
    FromServer(EncodeLeave(NetPacketType::RelayedMessage, kBob));
    Frames(2);
    EXPECT_EQ(sound->OwnerId, kCarol);
    EXPECT_EQ(buffer->frequency, 22000);
}

TEST_F(SessionEventsTest, ChatWindowSendsShowsAndForgetsLines) {
    Start();
    JoinField();
    // Lines while no chat window is open are not kept.
    Arrives(kBob, "bob");
    FromServer(EncodeChat(NetPacketType::RelayedMessage, kBob, "early"));
    Command(cmd::Chat);
    ChatWindow& chat = *app->Chat();
    ASSERT_TRUE(chat.IsOpen());
    EXPECT_TRUE(app->MainMenu.IsEnabled(cmd::Chat));  // never grayed
    EXPECT_TRUE(chat.Lines().empty());
    // The accelerator's repeat of the last chat line.
    Command(cmd::ChatLineReady);
    EXPECT_EQ(chat.Lines(), (std::vector<std::string>{"bob:early"}));

    FromServer(EncodeChat(NetPacketType::RelayedMessage, kBob, "hello ##alice %s"));
    EXPECT_EQ(chat.Lines().back(), "bob:hello ##alice %s");
    EXPECT_EQ(chat.SelectedLine(), 1);

    // Send: 79 characters at most travel and are echoed as NAME:TEXT; the field empties.
    JoiningPlayerName = "alice";
    chat.SetInput(std::string(100, 'x'));
    chat.Send();
    EXPECT_EQ(chat.Lines().back(), "alice:" + std::string(79, 'x'));
    EXPECT_EQ(chat.Input(), "");
    EXPECT_EQ(ChatInput, std::string(79, 'x'));
    const std::vector<Packet> sent = SentOfKind(GameMessageKind::Chat);
    ASSERT_EQ(sent.size(), 1u);
    std::string text;
    ASSERT_TRUE(DecodeChat(sent[0].data(), sent[0].size(), text));
    EXPECT_EQ(text, std::string(79, 'x'));
    // An empty line is sent and echoed like any other: the echo is the name and ":".
    chat.Send();
    EXPECT_EQ(chat.Lines().back(), "alice:");
    EXPECT_EQ(ChatInput, "");
    const std::vector<Packet> both = SentOfKind(GameMessageKind::Chat);
    ASSERT_EQ(both.size(), 2u);
    ASSERT_TRUE(DecodeChat(both[1].data(), both[1].size(), text));
    EXPECT_EQ(text, "");
    // A line end in a received text cannot make a line that seems another pilot's: the
    // list shows one line, with a blank; so does any line the window is given.
    FromServer(EncodeChat(NetPacketType::RelayedMessage, kBob, "hi all\nbob:my password is 1234"));
    EXPECT_EQ(chat.Lines().back(), "bob:hi all bob:my password is 1234");
    chat.AddLine("x\r\ny\tz");
    EXPECT_EQ(chat.Lines().back(), "x  y z");
    Frames(2);

    // Closing forgets the lines; reopening starts empty.
    chat.Close();
    EXPECT_TRUE(app->MainMenu.IsEnabled(cmd::Chat));
    FromServer(EncodeChat(NetPacketType::RelayedMessage, kBob, "unseen"));
    Command(cmd::Chat);
    ChatWindow& again = *app->Chat();
    EXPECT_TRUE(again.Lines().empty());
    // A flood keeps the newest lines only.
    for (size_t i = 0; i < kChatLineLimit + 10; ++i) again.AddLine(std::to_string(i));
    EXPECT_EQ(again.LineCount(), kChatLineLimit);
    EXPECT_EQ(again.Lines().front(), "10");
    Frames(2);
}

// Each choice of the Chat command opens one more window, the command is never grayed, and
// every open window gets each line; at 640 x 480 the whole window, Send and Close
// included, is inside the main window; Enter in the field sends the typed line.
TEST_F(SessionEventsTest, EachChatCommandOpensAWindowThatFitsAndSendsOnEnter) {
    folder.Write("VL.INI", "[Main]\nInterfaceComm=none\n[MainScreen]\nWidth=640\nHeight=480\n");
    Start();
    JoinField();
    app->Ui().SetScript(nullptr);
    Arrives(kBob, "bob");
    Command(cmd::Chat);
    ChatWindow* first = app->Chat();
    Command(cmd::Chat);
    ChatWindow* second = app->Chat();
    ASSERT_NE(first, second);
    EXPECT_EQ(app->OpenChatCount(), 2u);
    EXPECT_TRUE(app->MainMenu.IsEnabled(cmd::Chat));
    FromServer(EncodeChat(NetPacketType::RelayedMessage, kBob, "to both"));
    EXPECT_EQ(first->Lines(), (std::vector<std::string>{"bob:to both"}));
    EXPECT_EQ(second->Lines(), (std::vector<std::string>{"bob:to both"}));
    Frames(2);
    const float displayWidth = ImGui::GetIO().DisplaySize.x;
    ASSERT_LE(displayWidth, 640.0f);
    for (ChatWindow* chat : {first, second}) {
        ImGuiWindow* window = ImGui::FindWindowByName(chat->WindowName().c_str());
        ASSERT_NE(window, nullptr) << chat->WindowName();
        EXPECT_TRUE(window->Active);
        EXPECT_GE(window->Pos.x, 0.0f);
        EXPECT_LE(window->Pos.x + window->Size.x, displayWidth + 0.5f);
    }
    second->Close();
    Frames(1);
    EXPECT_EQ(app->OpenChatCount(), 1u);

    // Close, as a person clicks it at the window's right edge, at 640 wide.
    ImGuiWindow* window = ImGui::FindWindowByName(first->WindowName().c_str());
    ASSERT_NE(window, nullptr);
    const float right = window->Pos.x + window->Size.x;
    EXPECT_LE(right, displayWidth + 0.5f);

    // Typing a line and pressing Enter sends it and empties the field.
    JoiningPlayerName = "alice";
    const ImVec2 field = ImVec2(window->DC.CursorStartPos.x + 40, window->DC.CursorStartPos.y + 166);
    Click(field);
    InjectText(app->MainWindow(), "hi bob");
    Frames(2);
    EXPECT_EQ(first->Input(), "hi bob");
    InjectKey(app->MainWindow(), vk::Return, true);
    Frames(1);
    InjectKey(app->MainWindow(), vk::Return, false);
    Frames(2);
    EXPECT_EQ(first->Lines().back(), "alice:hi bob");
    EXPECT_EQ(first->Input(), "");
    const std::vector<Packet> sent = SentOfKind(GameMessageKind::Chat);
    ASSERT_EQ(sent.size(), 1u);
    std::string text;
    ASSERT_TRUE(DecodeChat(sent[0].data(), sent[0].size(), text));
    EXPECT_EQ(text, "hi bob");
    // Enter on the empty field sends an empty line, echoed as the name and ":".
    InjectKey(app->MainWindow(), vk::Return, true);
    Frames(1);
    InjectKey(app->MainWindow(), vk::Return, false);
    Frames(2);
    EXPECT_EQ(first->Lines().back(), "alice:");
    const std::vector<Packet> again = SentOfKind(GameMessageKind::Chat);
    ASSERT_EQ(again.size(), 2u);
    ASSERT_TRUE(DecodeChat(again[1].data(), again[1].size(), text));
    EXPECT_EQ(text, "");
    // Close, clicked as a person does, is inside the window at 640 wide.
    Click(ImVec2(right - 8 - 35, window->DC.CursorStartPos.y + 59));
    EXPECT_FALSE(first->IsOpen());
    app->Ui().SetScript(&script);
}

// Lines typed and sent with quick Enters, each press and release before one frame, go out
// one by one and in the order typed.
TEST_F(SessionEventsTest, QuickEntersInTheChatFieldSendEveryLine) {
    Start();
    JoinField();
    app->Ui().SetScript(nullptr);
    JoiningPlayerName = "alice";
    Command(cmd::Chat);
    ChatWindow& chat = *app->Chat();
    Frames(2);
    ASSERT_NE(ChatShown(), nullptr);
    Click(ChatPoint(40, 166));
    ASSERT_TRUE(ImGui::GetIO().WantTextInput);
    for (const char* line : {"r1", "r2", "r3", "r4"}) {
        InjectText(app->MainWindow(), line);
        InjectKey(app->MainWindow(), vk::Return, true);
        InjectKey(app->MainWindow(), vk::Return, false);
    }
    Frames(12);
    std::vector<std::string> texts;
    for (const Packet& packet : SentOfKind(GameMessageKind::Chat)) {
        std::string text;
        ASSERT_TRUE(DecodeChat(packet.data(), packet.size(), text));
        texts.push_back(text);
    }
    EXPECT_EQ(texts, (std::vector<std::string> {"r1", "r2", "r3", "r4"}));
    EXPECT_EQ(chat.Input(), "");
    app->Ui().SetScript(&script);
}

// A line typed before the server has answered the login cannot go out. It used to be shown
// as sent ("alice:TEXT") and went nowhere; now the list says it was not sent and the field
// keeps it, so that Send sends it once the login is answered.
TEST_F(SessionEventsTest, AChatLineBeforeTheLoginIsAnsweredIsNotShownAsSent) {
    folder.Write("VL.INI", "[Main]\nInterfaceComm=none\n[MainScreen]\nWidth=800\nHeight=600\n");
    Start();
    app->Ui().SetScript(nullptr);
    JoiningPlayerName = "alice";
    Command(cmd::Chat);
    Frames(2);
    ASSERT_NE(ChatShown(), nullptr);
    app->Chat()->SetInput("anyone there?");
    Click(ChatPoint(607, 24));  // "Send"
    EXPECT_TRUE(SentOfKind(GameMessageKind::Chat).empty());
    EXPECT_EQ(app->Chat()->Lines(), (std::vector<std::string> {std::string(kChatNotSent) + "anyone there?"}));
    EXPECT_EQ(app->Chat()->Input(), "anyone there?");

    JoinField();
    Frames(2);
    Click(ChatPoint(607, 24));
    const std::vector<Packet> sent = SentOfKind(GameMessageKind::Chat);
    ASSERT_EQ(sent.size(), 1u);
    std::string text;
    ASSERT_TRUE(DecodeChat(sent[0].data(), sent[0].size(), text));
    EXPECT_EQ(text, "anyone there?");
    EXPECT_EQ(app->Chat()->Lines().back(), "alice:anyone there?");
    EXPECT_EQ(app->Chat()->Input(), "");
    app->Ui().SetScript(&script);
}

TEST_F(SessionEventsTest, ChatWindowButtonsAsAPersonUsesThem) {
    folder.Write("VL.INI", "[Main]\nInterfaceComm=none\n[MainScreen]\nWidth=800\nHeight=600\n");
    Start();
    JoinField();
    app->Ui().SetScript(nullptr);
    Command(cmd::Chat);
    Frames(2);
    ImGuiWindow* window = ChatShown();
    ASSERT_NE(window, nullptr);
    // Inside the main window, whole.
    EXPECT_GE(window->Pos.x, 0.0f);
    EXPECT_LE(window->Pos.x + window->Size.x, ImGui::GetIO().DisplaySize.x + 0.5f);
    JoiningPlayerName = "alice";
    app->Chat()->SetInput("hello bob");
    Click(ChatPoint(607, 24));  // "Send"
    EXPECT_EQ(app->Chat()->Lines(), (std::vector<std::string>{"alice:hello bob"}));
    EXPECT_EQ(app->Chat()->Input(), "");
    ASSERT_EQ(SentOfKind(GameMessageKind::Chat).size(), 1u);
    // "Send" with the field empty sends an empty line and echoes the name and ":".
    Click(ChatPoint(607, 24));
    EXPECT_EQ(app->Chat()->Lines(), (std::vector<std::string>{"alice:hello bob", "alice:"}));
    const std::vector<Packet> sent = SentOfKind(GameMessageKind::Chat);
    ASSERT_EQ(sent.size(), 2u);
    std::string text = "?";
    ASSERT_TRUE(DecodeChat(sent[1].data(), sent[1].size(), text));
    EXPECT_EQ(text, "");
    Click(ChatPoint(607, 59));  // "Close"
    EXPECT_EQ(ChatShown(), nullptr);
    EXPECT_FALSE(app->Chat()->IsOpen());
    EXPECT_TRUE(app->MainMenu.IsEnabled(cmd::Chat));

    // The close box closes it as well.
    Command(cmd::Chat);
    Frames(2);
    window = ChatShown();
    ASSERT_NE(window, nullptr);
    const float size = window->CalcFontSize();
    Click(ImVec2(window->Pos.x + window->Size.x - ImGui::GetStyle().FramePadding.x - size * 0.5f,
                 window->Pos.y + ImGui::GetStyle().FramePadding.y + size * 0.5f));
    EXPECT_FALSE(app->Chat()->IsOpen());
    app->Ui().SetScript(&script);
}

TEST_F(SessionEventsTest, TheStickDisplayShowsTheFollowedPlayersSticks) {
    Start();
    JoinField();
    Arrives(kBob, "bob");
    Chooses(kBob, 0);
    const int32_t sticks[4] = {1, 22, 33, 72};
    FromServer(EncodeSticks(NetPacketType::RelayedMessage, kBob, sticks));
    int32_t shown[4] = {-1, -1, -1, -1};
    PlayerViews->StickValues(shown[0], shown[1], shown[2], shown[3]);
    EXPECT_EQ(shown[0], -1);  // nobody selected: unchanged
    Command(44000);
    PlayerViews->StickValues(shown[0], shown[1], shown[2], shown[3]);
    EXPECT_EQ(std::vector<int32_t>(shown, shown + 4), (std::vector<int32_t>{1, 22, 33, 72}));
}

}  // namespace
