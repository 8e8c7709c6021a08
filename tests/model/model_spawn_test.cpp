// The life of a model instance: construction and reset, lifetime, the sub-step count, the
// held pose after a crash, models without physics, another participant's aircraft posed
// from its slot, drawing, views, sounds and collision tests.

#include "expr/multiplayer_client.h"
#include "tests/model/flight_fixture.h"
#include "tests/model/model_texts.h"

#include <cmath>
#include <limits>
#include <vector>

namespace {

// A drawable part that records what it is handed.
class StubObject final : public ModelObject3D {
public:
    // The default bounds are two zero vectors, so tests that do not look at bounds can leave them
    // out.
    explicit StubObject(int32_t index, Vector3 low = {}, Vector3 high = {}) : index_(index), low_(low), high_(high) {}
    int CreateDeviceObjects(Device&) override { return 0; }
    int ReleaseDeviceObjects() override { return 0; }
    int32_t PartIndex() const override { return index_; }
    // The last call wins: a second Render overwrites what the first recorded, and only the counter
    // adds up. The pass and world matrix are stored as received so that a test can compare them
    // exactly.
    void Render(Device*, const Matrix& world, uint8_t pass, uint8_t, const PartState* state, bool isPlayer) override {
        ++renders;
        lastWorld = world;
        lastPass = pass;
        lastPlayer = isPlayer;
        // Keeps the address, not a copy, so a test can tell whether it was given the slot's own
        // record or none.
        handed = state;
        // Reads the record it is handed, as the drawing does.
        seenVisible = state ? state->visible : 255;
        // Without a record the stub notes -1 here and 255 above, which keeps a null record apart
        // from one holding zeros.
        seenScale = state ? state->scale[0] : -1.0f;
    }
    Vector3 DrawnBoundsMin() const override { return low_; }
    Vector3 DrawnBoundsMax() const override { return high_; }

    int renders = 0;
    Matrix lastWorld;
    uint8_t lastPass = 0;
    bool lastPlayer = false;
    const PartState* handed = nullptr;
    // Starts at -1 for "not drawn yet"; after a Render without a record it is 255.
    int seenVisible = -1;
    float seenScale = 0.0f;

private:
    int32_t index_;
    Vector3 low_, high_;
};

class StubView final : public InstanceView {
public:
    explicit StubView(float tag) : tag_(tag) {}
    // The tag comes out as eye.x, which tells a test which view was active. The target is read
    // from row 3 of the world matrix, where the translation is, so it shows that the instance
    // passed its own pose.
    void GetView(const Matrix& world, const Matrix&, Vector3& eye, Vector3& target, Vector3& up) override {
        eye = {tag_, 0, 0};
        target = {world.m[3][0], world.m[3][1], world.m[3][2]};
        up = {0, 1, 0};
    }

private:
    float tag_;
};

struct SoundLog {
    std::vector<std::string> calls;
};

// Writes its calls as text into a log shared by several sounds, so a test sees their order across
// sounds as well as their number. The log is held by reference and must still exist whenever a
// sound is called, including from an instance's destructor.
class StubSound final : public InstanceSound {
public:
    explicit StubSound(SoundLog& log) : log_(log) {}
    void Update(const Matrix&, const Matrix&, bool send) override { log_.calls.push_back(send ? "update send" : "update"); }
    void PlayEntry(const ReceivedSoundState& state, uint16_t owner) override {
        log_.calls.push_back("play " + std::to_string(state.values[0]) + " " + std::to_string(owner));
    }
    void Stop() override { log_.calls.push_back("stop"); }
    void SetOwnerIdentifier(uint16_t owner) override { log_.calls.push_back("owner " + std::to_string(owner)); }
    void SetLocallyDriven(bool driven) override { log_.calls.push_back(driven ? "driven" : "not driven"); }

private:
    SoundLog& log_;
};

// Keeps the positions sent and drops the other kinds of state, which the interface still requires
// it to accept.
class RecordingSender final : public PlayerStateSender {
public:
    void SendPosition(const Vector3& cg, const Quaternion& q, const Vector3& position) override {
        positions.push_back({cg, q, position});
    }
    void SendPartState(int32_t, uint8_t, uint8_t, double, const float (&)[3], const float (&)[3], const float (&)[3],
                       float, float, float) override {}
    void SendPartFlag(int32_t, uint8_t) override {}
    void SendSoundState(const ReceivedSoundState&) override {}
    struct Sent {
        Vector3 cg;
        Quaternion q;
        Vector3 position;
    };
    std::vector<Sent> positions;
};

// FakeClock takes no arguments and has no object behind it, so its time is kept in a variable
// here. The value carries over between tests; set it before the update that is to read it.
double fakeClock = 0.0;
double FakeClock() { return fakeClock; }

class ModelSpawnTest : public FlightTest {
protected:
    // Both settings are global and would reach the next test. A sender installed by a test is a
    // local of its body and is already gone here, so the old pointer is put back before the base
    // class tears down.
    void TearDown() override {
        SetParticipantClockSource(nullptr);
        MultiplayerClient = previousClient_;
        FlightTest::TearDown();
    }
    // Some tests call this twice with the same file name and go on using both references, so a
    // second load must leave the first model alive.
    Model& Box(const std::string& extra = "") { return LoadText("box.3dm", MassesText(BoxMasses()) + extra); }

    // Read while the fixture is constructed, which is before the test body can install its own
    // sender.
    PlayerStateSender* previousClient_ = MultiplayerClient;
};

TEST_F(ModelSpawnTest, UserVariablesStartAtTheirInitialValuesAndResetPutsThemBack) {
    Model& model = Box("[UserVariables]\nCounter\n[Counter]\nInitialValue=5\nValue=Counter+1\n");
    // The constructor alone must set the variables: the first check comes before any Reset. Each
    // frame then evaluates Counter+1 once, so ten frames lead from 5 to 15.
    ModelSpawn spawn(&model);
    EXPECT_EQ(spawn.userValues[0], 5.0);
    for (int i = 0; i < 10; ++i) Frame(spawn);
    EXPECT_EQ(spawn.userValues[0], 15.0);
    spawn.Reset();
    EXPECT_EQ(spawn.userValues[0], 5.0);
    EXPECT_EQ(CurrentModelInstance, &spawn) << "the frame made the instance current";
}

TEST_F(ModelSpawnTest, ResetTakesTheStartState) {
    Model& model = Box();
    ModelSpawn spawn(&model);
    spawn.startPosition = {1, 2, 3};
    spawn.startVelocity = {0, 0, 4};
    spawn.startRotation = {0.1f, 0.2f, 0.3f};
    spawn.startAngularVelocity = {0, 1, 0};
    // The contact state and the age are given values that differ from a fresh instance's, so the
    // checks below show that Reset overwrites them.
    spawn.contactState = Hinge;
    spawn.age = 7;
    spawn.Reset();
    EXPECT_EQ(spawn.position, (Vector3{1, 2, 3}));
    EXPECT_EQ(spawn.velocity, (Vector3{0, 0, 4}));
    EXPECT_EQ(spawn.angularVelocity, (Vector3{0, 1, 0}));
    EXPECT_EQ(spawn.pivot, (Vector3{}));
    EXPECT_EQ(spawn.contactState, Airborne);
    EXPECT_EQ(spawn.age, 0.0);
    // Turned about x first, then y, then z.
    const Matrix expected =
        MatrixMultiply(MatrixMultiply(MatrixRotationX(0.1f), MatrixRotationY(0.2f)), MatrixRotationZ(0.3f));
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(spawn.rotation.Data()[i], expected.Data()[i], 1e-6f);
}

TEST_F(ModelSpawnTest, LifetimeEndsTheInstance) {
    Model& model = Box();
    model.MaxLifeTime = 2.0;
    ModelSpawn spawn(&model);
    // 0.125 is exact in binary, so 16 frames add up to exactly 2.0 and the age can be compared
    // without a tolerance. The frame that reaches the limit still returns true; the 17th returns
    // false.
    for (int frame = 1; frame <= 16; ++frame) ASSERT_TRUE(Frame(spawn, 0.125)) << frame;
    EXPECT_EQ(spawn.age, 2.0);
    EXPECT_FALSE(Frame(spawn, 0.125));

    ModelSpawn frozen(&model);
    // 40 frames of 0.125 s are 5 s, well past the limit of 2 s, so the instance survives only if
    // frozen time does not count towards its life.
    SimulationFrozen = 1;
    for (int frame = 0; frame < 40; ++frame) EXPECT_TRUE(Frame(frozen, 0.125));
    // The flag is global; left set, it would also hold the frames below and they would show
    // nothing about the limit.
    SimulationFrozen = 0;

    // A limit of 0 means no limit: the instance that had just run out goes on for another 5 s.
    model.MaxLifeTime = 0.0;
    for (int frame = 0; frame < 40; ++frame) EXPECT_TRUE(Frame(spawn, 0.125));
}

struct SubStepCase {
    double dt, stepLength;
    bool onGround;
    int32_t accuracy;
    int32_t expected;
};

// Needs no fixture, since the count depends on the four arguments alone.
TEST(SubStepCount, FollowsTheRateTheGroundAndTheAccuracy) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // 0.05 s in steps of 1/120 s makes 6 in the air and 4 on the ground. Accuracy 1 takes one and
    // a half times that, 9 and 6; accuracy 3 takes two thirds rounded down, 4 and 4 x 2 / 3 = 2.
    // Unusable input gives 1, not 0, so a frame still has a step. With a step of 1e-300 the
    // quotient is finite but far beyond int32_t, and converting it before clamping would be
    // undefined behaviour.
    const SubStepCase cases[] = {
        {0.05, 1.0 / 120, false, 2, 6}, {0.05, 1.0 / 120, true, 2, 4},  {0.05, 1.0 / 120, false, 1, 9},
        {0.05, 1.0 / 120, true, 1, 6},  {0.05, 1.0 / 120, false, 3, 4}, {0.05, 1.0 / 120, true, 3, 2},
        {1.0 / 60, 1.0 / 120, true, 2, 2}, {1.0 / 60, 1.0 / 120, true, 3, 1},  // 2 x 2 / 3 = 1
        {0.0, 1.0 / 120, false, 2, 1},     // a frame of no time: one step of 0
        {0.05, inf, false, 2, 1},          // rate 0
        {0.05, -0.01, false, 2, 1},        // negative rate
        {0.05, nan, false, 2, 1},          // a rate that is not a number
        {nan, 1.0 / 120, false, 2, 1},
        {0.125, 1e-9, false, 2, kMaxSubSteps},  // clamped
        {0.125, 0.0, false, 1, kMaxSubSteps},   // an infinite rate
        {0.125, 1e-300, false, 1, kMaxSubSteps},
    };
    for (const SubStepCase& c : cases)
        EXPECT_EQ(SubStepCount(c.dt, c.stepLength, c.onGround, c.accuracy), c.expected)
            << c.dt << " " << c.stepLength << " " << c.onGround << " " << c.accuracy;
}

// The update runs the counted sub-steps for models with surfaces, one for the others.
TEST_F(ModelSpawnTest, UpdateRunsTheSubSteps) {
    std::vector<std::string> reads;
    // An evaluation of Probe adds an entry to reads, so the size of reads counts the sub-steps
    // independently of lastSubSteps. It is registered before the models are loaded because names
    // are looked up when an expression is built.
    auto probe = RegisterValue("Probe", 0.0, &reads);
    Model& plain = Box("[Forces]\nF\n[F]\nValue=Probe\n");
    // The drag surface is the one difference between the two models, and it is what makes the
    // counted sub-steps apply.
    Model& winged = Box("[Forces]\nF\n[F]\nValue=Probe\n" + DragSurfaceText());
    ModelSpawn a(&plain), b(&winged);
    // High enough to stay off the ground: there a 0.05 s frame would give 4 sub-steps instead of
    // the 6 expected below.
    a.startPosition = b.startPosition = {0, 100, 0};
    a.Reset();
    b.Reset();

    EXPECT_EQ(a.lastSubSteps, 0) << "nothing stepped yet";
    Frame(a, 0.05);
    EXPECT_EQ(reads.size(), 1u);
    EXPECT_EQ(a.lastSubSteps, 1);
    reads.clear();
    Frame(b, 0.05);
    EXPECT_EQ(reads.size(), 6u);
    EXPECT_EQ(b.lastSubSteps, 6);
    reads.clear();
    // A global setting, put back to 2 after the checks. EXPECT carries on after a failure, so the
    // line that restores it is reached either way.
    PhysicsAccuracy = 1;
    Frame(b, 0.05);
    EXPECT_EQ(reads.size(), 9u);
    EXPECT_EQ(b.lastSubSteps, 9);
    PhysicsAccuracy = 2;

    // A held pose runs no sub-step and says so.
    winged.Static = 1;
    // Static belongs to the model, not to the instance, so setting it on winged holds b.
    Frame(b, 0.05);
    EXPECT_EQ(b.lastSubSteps, 0);
    winged.Static = 0;
    // So does a reset one.
    Frame(b, 0.05);
    // The frame just before leaves a count above zero, so the 0 checked next comes from Reset.
    b.Reset();
    EXPECT_EQ(b.lastSubSteps, 0);
}

// A crash freezes every local instance; the reset of every instance unfreezes them and
// gives each model back the Static its creator gave it.
TEST_F(ModelSpawnTest, CrashFreezesAndResetRestoresTheLoadTimeStatic) {
    Model& crashing = Box("[Colliders]\nBody\n[Body]\nRadius=0.1\nMessage=Bump\n");
    Model& scenery = Box();
    // Set through SetStaticAtLoad rather than by writing Static, because this is the value that a
    // reset gives back. A crash writes Static directly, and that change is undone.
    scenery.SetStaticAtLoad(1);
    // flown and other share one model, so the Static that flown's crash sets on it applies to
    // other too, although other touches nothing.
    ModelSpawn flown(&crashing), other(&crashing), tree(&scenery);
    flown.isPlayer = 1;
    flown.startPosition = {0, 0.05f, 0};  // the collider reaches into the ground
    // Starts 20 up, where it would fall at once if it were not held; an unchanged position after
    // 30 frames therefore means something.
    other.startPosition = {5, 20, 0};
    for (ModelSpawn* s : {&flown, &other, &tree}) s->Reset();

    Frame(flown);
    EXPECT_EQ(StatusText, "Status:Collision-Bump - Press F12 to Reload");
    EXPECT_EQ(SimulationFrozen, 1);
    EXPECT_EQ(CrashLatched, 1);
    EXPECT_EQ(crashing.Static, 1);

    const Vector3 before = other.position;
    for (int i = 0; i < 30; ++i) Frame(other);
    EXPECT_EQ(other.position, before) << "held while frozen";
    EXPECT_EQ(other.worldCg, other.position) << "held after the crash: the centre of gravity is not recomputed";

    for (ModelSpawn* s : {&flown, &other, &tree}) s->Reset();
    EXPECT_EQ(SimulationFrozen, 0);
    EXPECT_EQ(CrashLatched, 0);
    EXPECT_EQ(crashing.Static, 0);
    EXPECT_EQ(scenery.Static, 1) << "scenery loaded static stays static";
    // Reset has put the instance back at its start height of 20, the same height as in before, so
    // one frame of falling is enough to show a difference.
    Frame(other);
    EXPECT_LT(other.position.y, before.y) << "moving again";
}

// The wreck lies still: the crash stops the instance that crashed, and the flown model's
// readouts show it at rest in the frame of the crash and after it, not the speed it hit with.
TEST_F(ModelSpawnTest, ACrashStopsTheWreckAndItsSpeedReadout) {
    Model& crashing = Box("[Colliders]\nBody\n[Body]\nRadius=0.1\nMessage=Bump\n"
                          "[ScreenDisplays]\nSpeed\n[Speed]\nFormat=%4.1f\n"
                          "Value=sqrt((_SpeedX*_SpeedX)+(_SpeedY*_SpeedY)+(_SpeedZ*_SpeedZ))\n");
    ModelSpawn flown(&crashing);
    flown.isPlayer = 1;
    flown.startPosition = {0, 2, 0};
    // From a height of 2 at 20 a second the ground is about a tenth of a second away, which leaves
    // the first frame in the air. The 15 along z makes sure the whole velocity is cleared: if only
    // the fall were stopped, the readout would still show 15.
    flown.startVelocity = {0, -20, 15};
    flown.Reset();
    Frame(flown);
    EXPECT_EQ(CrashLatched, 0);
    // %4.1f pads to four characters, hence the leading space in the text for zero. The speed at
    // the start is sqrt(20 x 20 + 15 x 15) = 25.
    EXPECT_NE(ScreenDisplayText, " 0.0") << "flying: its speed";
    // Counts from 1 because one frame has already run. The bound of 60 turns a crash that does not
    // come into a failed assertion instead of an endless loop.
    int frames = 1;
    for (; frames < 60 && CrashLatched == 0; ++frames) Frame(flown);
    ASSERT_EQ(CrashLatched, 1) << "no crash";
    EXPECT_EQ(flown.velocity, (Vector3{}));
    EXPECT_EQ(flown.angularVelocity, (Vector3{}));
    EXPECT_EQ(ScreenDisplayText, " 0.0") << "the readout of the crash frame";
    // The simulation is frozen by now, yet the readout is still expected to be right: a frozen
    // frame must not bring back the speed from before the hit.
    for (int i = 0; i < 5; ++i) Frame(flown);
    EXPECT_EQ(ScreenDisplayText, " 0.0");
    EXPECT_EQ(flown.velocity, (Vector3{}));
}

TEST_F(ModelSpawnTest, ModelWithoutPhysicsKeepsItsPoseButStillCrashes) {
    // Not built with Box, because the model must have no [Masses] section: neither the load nor
    // the frames may report a missing mass once physics is off.
    Model& model = LoadText("fixed.3dm",
                            "[UserVariables]\nTicks\n[Ticks]\nValue=Ticks+1\n"
                            "[Colliders]\nBase\n[Base]\nRadius=0.5\nMessage=Down\n");
    model.NoPhysics = 1;
    ModelSpawn spawn(&model);
    // At height 3 the collider of radius 0.5 is clear of the ground, and the start velocity of 5
    // must have no effect on the position.
    spawn.startPosition = {1, 3, 0};
    spawn.startVelocity = {0, 0, 5};
    spawn.Reset();
    for (int i = 0; i < 10; ++i) Frame(spawn);
    EXPECT_EQ(spawn.position, (Vector3{1, 3, 0}));
    EXPECT_EQ(spawn.userValues[0], 10.0);
    EXPECT_EQ(spawn.worldCg, (Vector3{1, 3, 0}));
    EXPECT_TRUE(messages.Messages().empty()) << "no mass message";
    EXPECT_EQ(SimulationFrozen, 0);

    // Height 0.2 is less than the radius of 0.5, so the sphere reaches into the ground without the
    // instance having moved.
    spawn.startPosition = {1, 0.2f, 0};
    spawn.Reset();
    Frame(spawn);
    EXPECT_EQ(SimulationFrozen, 1);
    EXPECT_EQ(StatusText, "Status:Collision-Down - Press F12 to Reload");
}

TEST_F(ModelSpawnTest, ScreenDisplaysOfTheFlownInstanceOnly) {
    // The quotes around A's format are not part of the output. 1.25 is exact in binary, a tie that
    // rounds to the even digit, so it prints as " 1.2|"; B adds " 42". The two are joined in the
    // order of the list with nothing between them.
    Model& model = Box("[ScreenDisplays]\nA\nB\n[A]\nFormat=\"%4.1f|\"\nValue=1.25\n[B]\nFormat=%3.0f\nValue=42\n");
    ModelSpawn flown(&model), other(&model);
    flown.isPlayer = 1;
    flown.startPosition = other.startPosition = {0, 50, 0};
    flown.Reset();
    other.Reset();
    // A marker text: an instance that is not flown must leave the display alone, not clear it.
    ScreenDisplayText = "old";
    Frame(other);
    EXPECT_EQ(ScreenDisplayText, "old");
    Frame(flown);
    EXPECT_EQ(ScreenDisplayText, " 1.2| 42");
}

// Two instances of one model carry their own wind zones.
TEST_F(ModelSpawnTest, WindZonesArePlacedPerInstance) {
    Model& model = Box("[Winds]\nDown\n[Down]\nOrientationY=-1\nRadius=1\nLength=5\nWindVectorX=2\n");
    ModelSpawn a(&model), b(&model);
    // The positions are set directly, without Reset. SumForces then places the zones at the
    // instance's pose, so it has to run before AddWindAt is asked.
    a.position = {0, 10, 0};
    b.position = {100, 10, 0};
    a.SumForces();
    b.SumForces();
    Vector3 windA, windB, none;
    // The zone points down from height 10 with length 5, so it covers heights 10 to 5 and the
    // point at 8 lies inside.
    a.AddWindAt({0, 8, 0}, windA);
    b.AddWindAt({100, 8, 0}, windB);
    // b placed its zones last. If they were stored in the shared model, a would now blow at x =
    // 100 and give nothing at its own place.
    a.AddWindAt({100, 8, 0}, none);
    EXPECT_GT(Vec3Length(windA), 1.0f);
    ExpectNear(windA, windB);
    EXPECT_EQ(none, (Vector3{}));
}

TEST_F(ModelSpawnTest, HitTestWaitsForTheParticipantsFirstReport) {
    Model& model = Box("[Colliders]\nBody\n[Body]\nRadius=1\n");
    ClientThing slot;
    ModelSpawn remote(&model), local(&model);
    remote.isRemote = 1;
    remote.participant = &slot;
    remote.UpdateColliders();
    local.UpdateColliders();
    // The spheres are already placed and the point is inside the radius of 1, so the miss is due
    // to the missing report alone.
    EXPECT_FALSE(remote.HitTest({0.5f, 0, 0}, 0.1));
    EXPECT_TRUE(local.HitTest({0.5f, 0, 0}, 0.1));
    // The distance is 1.5: the radii add up to 1.4 here and to 1.5 in the next check, where
    // equality counts as a hit.
    EXPECT_FALSE(local.HitTest({1.5f, 0, 0}, 0.4));
    EXPECT_TRUE(local.HitTest({1.5f, 0, 0}, 0.5)) << "touching at the sum of the radii";

    // Setting the flag in the slot is not enough; Update carries it over into remoteUpdated. It
    // also takes the pose from the slot, which is why the spheres are placed again before the next
    // hit test.
    slot.updated = 1;
    remote.Update(1.0 / 60);
    EXPECT_EQ(remote.remoteUpdated, 1);
    remote.UpdateColliders();
    EXPECT_TRUE(remote.HitTest(slot.position + Vector3{0.5f, 0, 0}, 0.1));
}

// Another participant's aircraft: posed from the slot, carried on from the last two
// reports by their timing.
TEST_F(ModelSpawnTest, RemoteInstanceIsPosedFromItsSlot) {
    Model& model = Box();
    ClientThing slot;
    slot.centreOfGravity = {0, 0.1f, 0};
    slot.position = {10, 20, 30};
    slot.orientation = QuaternionRotationAxis({0, 1, 0}, 0.4f);
    // With a single report there is nothing to carry on from, so the pose equals the slot's
    // exactly.
    slot.updateCount = 1;
    ModelSpawn remote(&model);
    remote.isRemote = 1;
    remote.participant = &slot;
    EXPECT_TRUE(remote.Update(1.0 / 60));
    EXPECT_EQ(remote.pivot, slot.centreOfGravity);
    EXPECT_EQ(remote.position, slot.position);
    const Matrix turned = MatrixRotationQuaternion(slot.orientation);
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(remote.rotation.Data()[i], turned.Data()[i]);
    EXPECT_EQ(remote.age, 0.0) << "no age for remote instances";

    // Two reports 0.1 s apart, moving 1 m along x and turning by 0.1 rad; 0.05 s after
    // the last one the pose is carried on by half a step.
    SetParticipantClockSource(FakeClock);
    // The reports are 5.1 - 5.0 = 0.1 s apart and the clock stands 100.15 - 100.1 = 0.05 s after
    // the last, a factor of 0.5. That gives x = 10 + 0.5 x (10 - 9) = 10.5 and an angle of 0.4 +
    // 0.5 x 0.1 = 0.45. The sender's times and the receive times start from different zeros, so
    // only differences within one pair make sense.
    slot.updateCount = 2;
    slot.previousPosition = {9, 20, 30};
    slot.previousOrientation = QuaternionRotationAxis({0, 1, 0}, 0.3f);
    slot.previousSenderTime = 5.0;
    slot.senderTime = 5.1;
    slot.previousReceiveTime = 100.0;
    slot.receiveTime = 100.1;
    fakeClock = 100.15;
    remote.Update(1.0 / 60);
    EXPECT_NEAR(remote.position.x, 10.5f, 1e-3f);
    const Matrix expected = MatrixRotationQuaternion(QuaternionRotationAxis({0, 1, 0}, 0.45f));
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(remote.rotation.Data()[i], expected.Data()[i], 2e-3f);

    // Timing that cannot be used (the clock before the last report): the slot's pose, and
    // the slot starts counting again.
    fakeClock = 100.0;
    remote.Update(1.0 / 60);
    EXPECT_EQ(remote.position, slot.position);
    EXPECT_EQ(slot.updateCount, 0);

    // Numbers that are not finite never reach the pose.
    slot.updateCount = 1;
    // The bad number is in the slot itself, so the instance must keep the x it had; the other two
    // coordinates are unchanged.
    slot.position.x = std::numeric_limits<float>::quiet_NaN();
    remote.Update(1.0 / 60);
    EXPECT_EQ(remote.position, (Vector3{10, 20, 30}));
}

// A remote aircraft of 40 parts: the parts numbered 32 and above get no part record.
TEST_F(ModelSpawnTest, RemotePartsPast32GetNoPartState) {
    Model& model = Box();
    // Plain pointers for looking at the stubs later; the model takes ownership when they are moved
    // into Objects3D.
    std::vector<StubObject*> objects;
    for (int i = 0; i < 40; ++i) {
        auto object = std::make_unique<StubObject>(i);
        objects.push_back(object.get());
        model.Objects3D.push_back(std::move(object));
    }
    auto slot = std::make_unique<ClientThing>();
    // Writes its index into each record, so that a part reading the wrong record shows up as a
    // wrong scale.
    for (int i = 0; i < kPartStateCount; ++i) slot->parts[i].scale[0] = static_cast<float>(i);
    slot->parts[5].visible = 0;
    ModelSpawn remote(&model);
    remote.isRemote = 1;
    remote.participant = slot.get();
    remote.Update(1.0 / 60);
    remote.Render(nullptr, 1, 0);
    for (int i = 0; i < 40; ++i) {
        ASSERT_EQ(objects[i]->renders, 1) << i;
        // Parts 32 to 39 would index past the end of slot->parts, so they are still drawn but get
        // a null record.
        if (i < kPartStateCount) {
            EXPECT_EQ(objects[i]->handed, &slot->parts[i]) << i;
            EXPECT_EQ(objects[i]->seenScale, static_cast<float>(i));
        } else {
            EXPECT_EQ(objects[i]->handed, nullptr) << i;
        }
    }
    EXPECT_EQ(objects[5]->seenVisible, 0);
    EXPECT_EQ(objects[0]->lastPass, 1);
    EXPECT_FALSE(objects[0]->lastPlayer);

    // A local instance hands no part records at all.
    ModelSpawn local(&model);
    // The stubs belong to the shared model, so this draw overwrites the addresses left by the
    // remote instance's draw.
    local.Render(nullptr, 0, 0);
    for (StubObject* object : objects) EXPECT_EQ(object->handed, nullptr);
}

TEST_F(ModelSpawnTest, RenderGathersBoundsAndTheFlownInstanceReportsItsPosition) {
    Model& empty = Box();
    ModelSpawn nothing(&empty);
    nothing.Render(nullptr, 0, 0);
    // Gathering starts from an inverted box, minimum above maximum, so that the first part's
    // bounds replace both. With no parts it stays that way, and its size of 2e38 still fits in a
    // float.
    EXPECT_EQ(nothing.boundsMin, (Vector3{1e38f, 1e38f, 1e38f}));
    EXPECT_EQ(nothing.boundsMax, (Vector3{-1e38f, -1e38f, -1e38f}));
    EXPECT_EQ(nothing.boundsSize, 2e38f);

    Model& model = Box();
    model.Objects3D.push_back(std::make_unique<StubObject>(0, Vector3{-1, 0, 2}, Vector3{1, 3, 2.5f}));
    model.Objects3D.push_back(std::make_unique<StubObject>(1, Vector3{-0.5f, -2, 1}, Vector3{4, 1, 2}));
    // Declared before flown, so it outlives the instance that reports through it.
    RecordingSender sender;
    MultiplayerClient = &sender;
    ModelSpawn flown(&model);
    flown.isPlayer = 1;
    flown.pivot = {0, 0.1f, 0};
    flown.position = {7, 8, 9};
    flown.rotation = MatrixRotationY(0.5f);
    flown.Render(nullptr, 0, 0);
    flown.Render(nullptr, 1, 0);
    ASSERT_EQ(sender.positions.size(), 2u) << "in every pass";
    EXPECT_EQ(sender.positions[0].cg, flown.pivot);
    EXPECT_EQ(sender.positions[0].position, flown.position);
    // A turn by 0.5 about y has the quaternion component sin(0.5 / 2). The sign is dropped because
    // q and -q are the same rotation.
    EXPECT_NEAR(std::fabs(sender.positions[0].q.y), std::sin(0.25f), 1e-6f);
    EXPECT_EQ(flown.boundsMin, (Vector3{-1, -2, 1}));
    EXPECT_EQ(flown.boundsMax, (Vector3{4, 3, 2.5f}));
    // The size is the largest extent, not the diagonal: x spans -1 to 4, y spans -2 to 3 and z
    // spans 1 to 2.5, which gives 5, 5 and 1.5.
    EXPECT_EQ(flown.boundsSize, 5.0f);
    const auto* first = static_cast<const StubObject*>(model.Objects3D[0].get());
    EXPECT_TRUE(first->lastPlayer);
    EXPECT_EQ(first->lastWorld, flown.WorldMatrix());

    ModelSpawn other(&model);
    other.Render(nullptr, 0, 0);
    EXPECT_EQ(sender.positions.size(), 2u);
}

TEST_F(ModelSpawnTest, ViewsCycle) {
    Model& model = Box();
    // With no views, the caller's vectors must stay as they are and NextView must cope with a
    // count of zero, by which a modulo could not divide.
    ModelSpawn none(&model);
    Vector3 eye{1, 2, 3}, target{4, 5, 6}, up{7, 8, 9};
    none.ApplyView(eye, target, up);
    none.NextView();
    none.ApplyView(eye, target, up);
    EXPECT_EQ(eye, (Vector3{1, 2, 3}));
    EXPECT_EQ(target, (Vector3{4, 5, 6}));

    for (float tag : {1.0f, 2.0f, 3.0f}) model.Views.push_back(std::make_unique<StubView>(tag));
    ModelSpawn spawn(&model);
    spawn.position = {5, 6, 7};
    std::vector<float> seen;
    // Four rounds over three views: the fourth sees the first view again, and its NextView moves
    // on to the second.
    for (int i = 0; i < 4; ++i) {
        spawn.ApplyView(eye, target, up);
        seen.push_back(eye.x);
        spawn.NextView();
    }
    EXPECT_EQ(seen, (std::vector<float>{1, 2, 3, 1}));
    EXPECT_EQ(target, (Vector3{5, 6, 7}));
    // Moves on to the third view, so that the return to the first is Reset's doing and not the
    // wrap-around.
    spawn.NextView();
    spawn.Reset();
    spawn.ApplyView(eye, target, up);
    EXPECT_EQ(eye.x, 1.0f) << "reset goes back to the first view";
}

TEST_F(ModelSpawnTest, SoundsFollowTheInstance) {
    // Declared outside the blocks because the instances' destructors, run at the end of each
    // block, still write to it.
    SoundLog log;
    Model& model = Box();
    model.Sounds.push_back(std::make_unique<StubSound>(log));
    model.Sounds.push_back(std::make_unique<StubSound>(log));
    {
        ModelSpawn flown(&model);
        flown.isPlayer = 1;
        flown.startPosition = {0, 50, 0};
        flown.Reset();
        Frame(flown);
        // The log has not been cleared since before the instance was built, so this also shows
        // that construction and Reset call no sound. Of the two sounds, just the first one updated
        // is told to send.
        EXPECT_EQ(log.calls, (std::vector<std::string>{"update send", "update"}));
        log.calls.clear();
    }
    // These calls come from the destructor. There is one pair of them for two sounds, so ending an
    // instance does not make both calls on each sound.
    EXPECT_EQ(log.calls, (std::vector<std::string>{"not driven", "stop"}));
    log.calls.clear();
    {
        ClientThing slot;
        slot.sound.values[0] = 17;
        // The owner passed to a sound has 16 bits, so the low half of the identifier remains:
        // 0x5678, which is 22136.
        slot.identifier = 0x12345678;
        ModelSpawn remote(&model);
        remote.isRemote = 1;
        remote.participant = &slot;
        remote.Update(1.0 / 60);
        EXPECT_EQ(log.calls, (std::vector<std::string>{"play 17 " + std::to_string(0x5678)}));
        log.calls.clear();
    }
    // On destruction the participant's identifier is replaced by 65535, the largest uint16_t,
    // before the sound is stopped.
    EXPECT_EQ(log.calls, (std::vector<std::string>{"owner 65535", "stop"}));
}

TEST_F(ModelSpawnTest, CopiesHaveTheirOwnColliderSpheres) {
    Model& model = Box("[Colliders]\nBody\n[Body]\nRadius=0.5\n");
    ModelSpawn original(&model);
    original.position = {0, 10, 0};
    original.UpdateColliders();
    // Copied after the spheres were placed. If the copy shared them, its UpdateColliders would
    // carry the original's sphere to x = 50 and the first two checks would fail.
    ModelSpawn copy = original;
    copy.position = {50, 10, 0};
    copy.UpdateColliders();
    EXPECT_TRUE(original.HitTest({0, 10, 0}, 0.1));
    EXPECT_FALSE(original.HitTest({50, 10, 0}, 0.1));
    EXPECT_TRUE(copy.HitTest({50, 10, 0}, 0.1));
}

}  // namespace
