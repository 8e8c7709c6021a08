// What a pilot sees in volsim's window on the default field, read from its screenshots: the
// trainer's speed and height readouts just below the menu bar, and the status line after a
// nose-over. The screenshots are also written to pictures/ in the build folder for a person
// to look at.

#include "platform/render/png_codec.h"
#include "tests/app/volsim/trace_rows.h"
#include "tests/support/process.h"
#include "tests/support/temp_folder.h"
#include "tests/support/x_server.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>

namespace {

// The script's first lines: join offline, then open the model file as the pilot does.
std::string StartLines(const std::string& model) {
    return "answer dialog \"Join Skyfair\" ok name=pilot password=pw lan=1\n"
           "answer file Open ok path=" + model + "\n"
           "frame 2: command 40030\n";
}
const std::string kStart = StartLines("trainer.3dm");

// Throttle open, a pull on the elevator for the lift-off, a climb, then the stick pushed
// forward and held: the trainer dives into the ground nose first.
// Take off, climb, then hold the stick forward: a steep dive into the ground.
constexpr const char* kDive =
    "frame 10: keydown Q\n"
    "frame 200: keydown M\n"
    "frame 240: keyup M\n"
    "frame 400: keydown I\n";

uint32_t Rgb(const Image& image, uint32_t x, uint32_t y) {
    const uint8_t* p = &image.bgra[(static_cast<size_t>(y) * image.width + x) * 4];
    return (uint32_t {p[2]} << 16) | (uint32_t {p[1]} << 8) | p[0];
}

bool Yellow(uint32_t rgb) { return ((rgb >> 16) & 0xFF) > 180 && ((rgb >> 8) & 0xFF) > 180 && (rgb & 0xFF) < 100; }

// Yellow pixels of a rectangle.
uint32_t YellowPixels(const Image& image, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) {
    uint32_t count = 0;
    for (uint32_t y = y0; y < y1 && y < image.height; ++y)
        for (uint32_t x = x0; x < x1 && x < image.width; ++x)
            if (Yellow(Rgb(image, x, y))) ++count;
    return count;
}

// The rightmost column with a yellow pixel in the rows, -1 for none.
int RightmostYellow(const Image& image, uint32_t y0, uint32_t y1) {
    int right = -1;
    for (uint32_t y = y0; y < y1 && y < image.height; ++y)
        for (uint32_t x = 0; x < image.width; ++x)
            if (Yellow(Rgb(image, x, y))) right = std::max(right, static_cast<int>(x));
    return right;
}

// Rows from the top that the menu bar covers: its light grey at the right end of the bar.
uint32_t MenuBarRows(const Image& image) {
    uint32_t rows = 0;
    while (rows < image.height) {
        const uint32_t c = Rgb(image, image.width - 3, rows);
        const int r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
        if (std::abs(r - g) > 6 || std::abs(g - b) > 6 || r < 120) break;
        ++rows;
    }
    return rows;
}

class VolsimPictureTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::copy(VOLSIM_DATA, folder.Path(), std::filesystem::copy_options::recursive);
        folder.Write("VL.INI", "[Main]\nInterfaceComm=none\nShowHintsOnStart=0\n[Effects]\nVolantis=0\n");
    }
    // Runs the trainer with the timed lines and a screenshot of each frame given; the trace
    // rows and the pictures.
    std::vector<TraceRow> Run(const std::string& timedLines, int frames, const std::vector<int>& shots,
                              std::vector<Image>& pictures, int stepMs = 16) {
        const std::string script = folder.Write("script.txt", start + timedLines);
        std::vector<TraceRow> rows;
        pictures.clear();
        for (int shot : shots) {
            const std::string file = folder.File("shot" + std::to_string(shot) + ".png");
            ProcessResult run = RunProcess(VOLSIM_PATH, {"--root", folder.Path(), "--script", script, "--frames",
                                                         std::to_string(std::max(frames, shot + 1)), "--fixed-step-ms",
                                                         std::to_string(stepMs), "--screenshot", file + "@" + std::to_string(shot),
                                                         "--trace", "/L"});
            EXPECT_EQ(run.status, 0) << run.err;
            if (rows.empty()) rows = ParseTrace(run.out);
            std::optional<Image> image = ReadPicture("shot" + std::to_string(shot) + ".png");
            EXPECT_TRUE(image.has_value()) << "frame " << shot;
            pictures.push_back(image.value_or(Image {}));
        }
        return rows;
    }
    // A screenshot of the folder, decoded; none when it is missing or not a picture.
    std::optional<Image> ReadPicture(const std::string& name) {
        const std::string png = folder.Read(name);
        return DecodePng({reinterpret_cast<const uint8_t*>(png.data()), png.size()});
    }
    // The flown model's start in the folder's default scene: the lines of its [MainModel]
    // section.
    void StartFlownModelAt(const std::string& lines) { ReplaceSceneSection("MainModel", lines); }
    // The lines of a section of the folder's default scene.
    void ReplaceSceneSection(const std::string& name, const std::string& lines) {
        const std::string scene = "SCENES/default/default.sce";
        std::string text = folder.Read(scene);
        const std::string section = "[" + name + "]\n";
        const size_t begin = text.find(section);
        ASSERT_NE(begin, std::string::npos);
        const size_t end = text.find("\n[", begin + section.size());
        ASSERT_NE(end, std::string::npos);
        text.replace(begin + section.size(), end + 1 - (begin + section.size()), lines);
        folder.Write(scene, text);
    }
    void Keep(const std::string& shot, const std::string& name) {
        std::filesystem::create_directories(VL_PICTURE_DIR);
        const std::string path = std::string(VL_PICTURE_DIR) + "/" + name;
        std::filesystem::copy_file(folder.File(shot), path, std::filesystem::copy_options::overwrite_existing);
        std::printf("picture for a person to look at: %s\n", path.c_str());
    }

    TempFolder folder;
    std::string start = kStart;  // the script's first lines
};

TEST_F(VolsimPictureTest, TheReadoutsShowJustBelowTheMenuBar) {
    std::vector<Image> pictures;
    Run("", 60, {59}, pictures);
    ASSERT_EQ(pictures.size(), 1u);
    const Image& picture = pictures[0];
    ASSERT_EQ(picture.width, 640u);
    ASSERT_EQ(picture.height, 480u);
    Keep("shot59.png", "volsim_readouts.png");

    const uint32_t bar = MenuBarRows(picture);
    EXPECT_GT(bar, 10u);
    EXPECT_LT(bar, 40u);
    // "Speed 0.0 m/s   Height 0.0 m" in yellow in the first text line below the bar, at the
    // left; nothing yellow hides under the bar.
    EXPECT_EQ(YellowPixels(picture, 0, 0, picture.width, bar), 0u);
    EXPECT_GT(YellowPixels(picture, 0, bar, 320, bar + 22), 150u) << "the speed and height readouts";
    // The sky right under the bar: the scene starts there (sky blue, as further down).
    for (uint32_t row : {bar + 2, bar + 40}) {
        const uint32_t c = Rgb(picture, 600, row);
        EXPECT_GT(static_cast<int>(c & 0xFF), static_cast<int>((c >> 16) & 0xFF) + 20) << "the sky reaches the bar, row " << row;
    }
}

TEST_F(VolsimPictureTest, ADiveIntoTheGroundShowsItsMessageOnTheStatusLineAndInTheTrace) {
    constexpr int kFrames = 650;
    std::vector<Image> pictures;
    std::vector<TraceRow> rows = Run(kDive, kFrames, {100, kFrames - 1}, pictures);
    ASSERT_EQ(rows.size(), static_cast<size_t>(kFrames));
    ASSERT_EQ(pictures.size(), 2u);
    Keep("shot" + std::to_string(kFrames - 1) + ".png", "volsim_status_after_dive.png");

    // Flying alone the status line gives the search for a server until the crash; from then on
    // the crash message, which the trace prints as drawn.
    // A steep dive is told as such, not as a nose-over.
    const std::string crash = "Status:Collision-Dived into the ground - Press F12 to Reload";
    size_t crashed = rows.size();
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].status == crash) {
            crashed = i;
            break;
        }
    ASSERT_LT(crashed, rows.size()) << "no crash; last status: " << rows.back().status;
    EXPECT_GT(crashed, 400u);
    for (size_t i = 0; i < crashed; ++i)
        EXPECT_TRUE(rows[i].status == "Connecting to Skyfair Server..." ||
                    rows[i].status == "Failed to Connect - Retrying every 3 Minutes...")
            << "frame " << i << ": " << rows[i].status;
    for (size_t i = crashed; i < rows.size(); ++i) EXPECT_EQ(rows[i].status, crash) << "frame " << i;
    // It hit fast and steeply; from the crash on the wreck lies still.
    EXPECT_GT(rows[crashed - 2].speed, 15.0);
    EXPECT_GT(rows[crashed - 2].orientation[0], 25.0) << "nose down (rotation about x)";
    for (size_t i = crashed; i < rows.size(); ++i) EXPECT_EQ(rows[i].speed, 0.0) << "frame " << i;

    // In the picture the status line at the bottom left is the longer crash message.
    const Image& before = pictures[0];
    const Image& after = pictures[1];
    const int searching = RightmostYellow(before, before.height - 30, before.height);
    const int message = RightmostYellow(after, after.height - 30, after.height);
    EXPECT_GT(searching, 150);
    EXPECT_GT(message, searching + 80) << "the crash message is longer than the search's text";
}

// The trainer starts 700 m out and 300 m up, heading back to the field, and dives in with the
// stick held forward; the crash camera then circles the wreck some 600 m out at the pilot's
// height. With Auto Zoom (the default) the picture is drawn from close to the wreck, on the
// line to the eye a few centimetres over the ground: it still shows grass from the horizon
// down to its bottom edge, with no band of the sky's colour under the ground.
TEST_F(VolsimPictureTest, TheCrashViewFarFromThePilotShowsGroundDownToTheBottomOfThePicture) {
    StartFlownModelAt("PositionX=0\nPositionY=300\nPositionZ=700\nRotationY=180\n\n");
    constexpr int kShot = 320;
    std::vector<Image> pictures;
    std::vector<TraceRow> rows = Run("frame 3: keydown Q\nframe 10: keydown I\n", kShot + 1, {kShot}, pictures, 50);
    ASSERT_EQ(rows.size(), static_cast<size_t>(kShot + 1));
    ASSERT_EQ(pictures.size(), 1u);
    Keep("shot" + std::to_string(kShot) + ".png", "volsim_crash_view_far_out.png");

    const TraceRow& shot = rows[kShot];
    ASSERT_EQ(shot.status, "Status:Collision-Dived into the ground - Press F12 to Reload");
    ASSERT_TRUE(shot.hasCamera);
    const double out = Distance(shot.eye, shot.target);
    EXPECT_GT(out, 400.0) << "the eye circles the wreck far out";
    EXPECT_LT(out, 700.0);
    EXPECT_NEAR(shot.eye[1], 1.5, 0.2) << "at the pilot's height";
    EXPECT_GT(Distance({0.0, 0.0, 0.0}, shot.target), 600.0) << "the wreck lies far from the pilot";

    // Below the horizon (the middle of the picture) every pixel is ground, the yellow status
    // line over it: none has the sky's blue.
    const Image& picture = pictures[0];
    uint32_t sky = 0;
    uint32_t lowest = 0;
    for (uint32_t y = picture.height / 2 + 40; y < picture.height; ++y)
        for (uint32_t x = 0; x < picture.width; ++x) {
            const uint32_t c = Rgb(picture, x, y);
            const int r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
            if (b > r + 30 && b > g + 30) {
                ++sky;
                lowest = std::max(lowest, y);
            }
        }
    EXPECT_EQ(sky, 0u) << "pixels of the sky's colour below the horizon, down to row " << lowest;
}

// The trainer's own views through F11, parked on the runway and after the dive into the
// ground: the first press shows the view chasing from behind, the second the cockpit's, the
// third the one beside the right main wheel, whose eye stands about 0.1 m over the runway.
// Parked, each view looks about level, so the picture's lowest 60 rows lie well below its
// horizon; after the dive the wreck lies nose down and the cockpit view looks down more
// steeply than half the field of view, so all of its picture lies below the horizon. There
// no pixel may have the sky's colour.
TEST_F(VolsimPictureTest, TheTrainersViewsAtTheGroundShowGroundDownToTheBottomOfThePicture) {
    constexpr double kHalfFieldOfView = 0.375;  // radians, the default field's
    const struct {
        const char* name;
        std::string lines;
        int shot;
        bool crashed;
        int presses;
    } cases[] = {
        {"parked, chase", "", 59, false, 1},
        {"parked, cockpit", "", 59, false, 2},
        {"parked, gear", "", 59, false, 3},
        {"after the dive, cockpit", kDive, 639, true, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string lines = c.lines;
        for (int press = 0; press < c.presses; ++press)
            lines += "frame " + std::to_string(c.shot - 20 + press) + ": key F11\n";
        std::vector<Image> pictures;
        std::vector<TraceRow> rows = Run(lines, c.shot + 1, {c.shot}, pictures);
        ASSERT_EQ(rows.size(), static_cast<size_t>(c.shot + 1));
        ASSERT_EQ(pictures.size(), 1u);
        std::string name = std::string("volsim_view_") + c.name + ".png";
        std::replace(name.begin(), name.end(), ' ', '_');
        name.erase(std::remove(name.begin(), name.end(), ','), name.end());
        Keep("shot" + std::to_string(c.shot) + ".png", name);

        const TraceRow& shot = rows[static_cast<size_t>(c.shot)];
        ASSERT_TRUE(shot.hasCamera);
        const double down = shot.eye[1] - shot.target[1];
        const double pitch = std::asin(down / Distance(shot.eye, shot.target));  // below level
        const Image& picture = pictures[0];
        uint32_t firstRow = picture.height - 60;
        if (c.crashed) {
            ASSERT_EQ(shot.status, "Status:Collision-Dived into the ground - Press F12 to Reload");
            ASSERT_GT(pitch, kHalfFieldOfView + 0.1) << "the cockpit view looks steeply down";
            firstRow = MenuBarRows(picture);
        } else {
            ASSERT_LT(std::fabs(pitch), 0.25) << "the view looks about level";
        }
        EXPECT_LT(shot.eye[1], 0.6) << "the view's eye near the ground";
        uint32_t sky = 0, lowest = 0;
        for (uint32_t y = firstRow; y < picture.height; ++y)
            for (uint32_t x = 0; x < picture.width; ++x) {
                const uint32_t rgb = Rgb(picture, x, y);
                const int r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
                if (b > 200 && b > r + 30 && b > g + 30) {
                    ++sky;
                    lowest = std::max(lowest, y);
                }
            }
        std::printf("%s: eye at %.3f m; %u of %u pixels from row %u down sky-coloured\n", c.name, shot.eye[1], sky,
                    (picture.height - firstRow) * picture.width, firstRow);
        EXPECT_EQ(sky, 0u) << "pixels of the sky's colour below the horizon, down to row " << lowest;
    }
}

// Within +-2 per channel.
bool NearRgb(uint32_t a, uint32_t b) {
    for (int shift = 0; shift <= 16; shift += 8)
        if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 2) return false;
    return true;
}

// The grass and runway of the default field: green over red and well over blue.
bool GroundColour(uint32_t rgb) {
    const int r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    return g >= r + 15 && g >= b + 40;
}

// The ground viewer's camera on the trainer parked on the runway, F4 held for 60 frames:
// zoomed in as far as the keys go, the eye stops a metre from the trainer's centre, looking
// down at it. Then as the pilot went on in a window: F8 held (the eye rises around the
// trainer), and three holds of F5 (the eye goes out again). And F5 held for ten seconds, then
// F4 for three: Zoom Out stops where auto zoom draws from. Each picture shows the trainer
// at its centre and ground, never the sky's colour (the background, which fills a picture
// whose near plane lies under the ground), in its lowest 60 rows.
TEST_F(VolsimPictureTest, TheGroundViewerZoomedInOnTheParkedTrainerShowsItAndTheGround) {
    constexpr uint32_t kSky = 0xB5B5FF;
    const struct {
        const char* name;
        std::string lines;
        int shot;
        double nearest, farthest;  // the eye's distance from the trainer's centre
        uint32_t reach = 6;        // half the side of the square at the centre the trainer covers
    } cases[] = {
        {"zoomed in", "frame 10: keydown F4\n", 70, 0.99, 1.05},
        {"zoomed in, raised and out again",
         "frame 10: keydown F4\nframe 70: keyup F4\nframe 75: keydown F8\nframe 95: keyup F8\n"
         "frame 100: keydown F5\nframe 110: keyup F5\nframe 115: keydown F5\nframe 125: keyup F5\n"
         "frame 130: keydown F5\nframe 140: keyup F5\n",
         145, 15.0, 30.0},
        // Zoom Out held for 10 s (625 frames of 16 ms) stops at the trainer's MaxEyeDist (40 m),
        // where auto zoom draws from; Zoom In held for 3 s then brings the eye back in.
        {"held out for 10 s", "frame 10: keydown F5\n", 636, 39.9, 40.01, 20},
        {"held out for 10 s then in for 3 s",
         "frame 10: keydown F5\nframe 635: keyup F5\nframe 640: keydown F4\nframe 828: keyup F4\n", 835, 0.99,
         1.05},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Image> pictures;
        std::vector<TraceRow> rows = Run(c.lines, c.shot + 1, {c.shot}, pictures);
        ASSERT_EQ(rows.size(), static_cast<size_t>(c.shot + 1));
        ASSERT_EQ(pictures.size(), 1u);
        std::string name = std::string("volsim_ground_viewer_") + c.name + ".png";
        std::replace(name.begin(), name.end(), ' ', '_');
        name.erase(std::remove(name.begin(), name.end(), ','), name.end());
        Keep("shot" + std::to_string(c.shot) + ".png", name);

        const TraceRow& shot = rows[static_cast<size_t>(c.shot)];
        ASSERT_TRUE(shot.hasCamera);
        const double out = Distance(shot.eye, shot.target);
        EXPECT_GE(out, c.nearest);
        EXPECT_LE(out, c.farthest);
        EXPECT_GT(shot.eye[1], shot.target[1]) << "looking down at the trainer";
        EXPECT_LT(shot.target[1], 0.5) << "the trainer parked";

        const Image& picture = pictures[0];
        uint32_t sky = 0;
        for (uint32_t y = picture.height - 60; y < picture.height; ++y)
            for (uint32_t x = 0; x < picture.width; ++x)
                if (NearRgb(Rgb(picture, x, y), kSky)) ++sky;
        EXPECT_EQ(sky, 0u) << "pixels of the sky's colour in the lowest 60 rows";
        uint32_t ground = 0;
        for (uint32_t x = 0; x < picture.width; ++x)
            if (GroundColour(Rgb(picture, x, picture.height - 1))) ++ground;
        EXPECT_GT(ground, 0u) << "no ground along the bottom row";
        uint32_t trainer = 0;
        for (uint32_t y = picture.height / 2 - c.reach; y <= picture.height / 2 + c.reach; ++y)
            for (uint32_t x = picture.width / 2 - c.reach; x <= picture.width / 2 + c.reach; ++x) {
                const uint32_t rgb = Rgb(picture, x, y);
                if (!NearRgb(rgb, kSky) && !GroundColour(rgb)) ++trainer;
            }
        EXPECT_GT(trainer, 20u) << "the trainer at the picture's centre";
    }
}

// Cycle Aircraft Views (F11) on the glider, which has no views of its own: the ground viewer
// stays where the pilot stands and keeps looking at the glider as it flies, and the status
// line says why the camera did not change; a second press changes nothing. The picture
// shows the glider at its centre against the sky.
TEST_F(VolsimPictureTest, CycleAircraftViewsOnTheGliderKeepsTheCameraOnIt) {
    start = StartLines("glider.3dm");
    constexpr int kPress = 20, kShot = kPress + 150;
    std::vector<Image> pictures;
    std::vector<TraceRow> rows = Run("frame 20: key F11\nframe 40: key F11\n", kShot + 1, {kShot}, pictures);
    ASSERT_EQ(rows.size(), static_cast<size_t>(kShot + 1));
    ASSERT_EQ(pictures.size(), 1u);
    Keep("shot" + std::to_string(kShot) + ".png", "volsim_glider_f11.png");

    const std::array<double, 3> pilot = rows[kPress - 1].eye;
    EXPECT_LT(Distance(pilot, {-12.0, 1.7, 0.0}), 1e-3) << "the scene's viewer";
    for (size_t i = kPress; i < rows.size(); ++i) {
        const TraceRow& row = rows[i];
        ASSERT_TRUE(row.hasCamera && row.hasModel) << "frame " << i;
        ASSERT_LT(Distance(row.eye, pilot), 1e-3) << "frame " << i << ": the eye left the pilot's place";
        ASSERT_LT(Distance(row.target, row.position), 1.0) << "frame " << i << ": not looking at the glider";
    }
    const TraceRow& shot = rows[kShot];
    EXPECT_GT(Distance(shot.position, rows[kPress].position), 10.0) << "the glider flew on";
    EXPECT_EQ(shot.status, "Status:No Aircraft Views to Show");

    // The sky drawn behind it is a deep blue; the glider is white and grey.
    const Image& picture = pictures[0];
    uint32_t glider = 0, sky = 0;
    for (uint32_t y = picture.height / 2 - 16; y <= picture.height / 2 + 16; ++y)
        for (uint32_t x = picture.width / 2 - 16; x <= picture.width / 2 + 16; ++x) {
            const uint32_t rgb = Rgb(picture, x, y);
            const int r = (rgb >> 16) & 0xFF, b = rgb & 0xFF;
            ++(b > r + 60 ? sky : glider);
        }
    std::printf("glider: %u pixels of the centre's %u\n", glider, glider + sky);
    EXPECT_GT(glider, 20u) << "the glider at the picture's centre";
    EXPECT_GT(sky, glider) << "the sky around it";
}

// The crash camera after the dive: it zooms in on the wreck, then circles it at 12 degrees a
// second. From the scene's viewer 12 m from the trainer's start the circle lies nearer than
// that; with the viewer 0.85 m from the start (as at a hand launch) it lies where Zoom In
// stops, a metre out. Either way the picture shows the wreck at its centre.
TEST_F(VolsimPictureTest, TheCrashCameraCirclesTheWreckWhereverTheViewerStood) {
    constexpr uint32_t kSky = 0xB5B5FF;
    const struct {
        const char* name;
        std::string viewer;  // the scene's [Viewer] lines
        double nearest, farthest;  // the circle's distance from the wreck
    } cases[] = {
        {"viewer 12 m out", "PositionX=-12\nPositionY=1.7\nPositionZ=0\n\n", 10.0, 12.1},
        {"viewer 0.85 m out", "PositionX=-0.8\nPositionY=0.5\nPositionZ=0\n\n", 0.99, 1.05},
    };
    constexpr int kFrames = 700;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ReplaceSceneSection("Viewer", c.viewer);
        std::vector<Image> pictures;
        std::vector<TraceRow> rows = Run(kDive, kFrames, {kFrames - 1}, pictures);
        ASSERT_EQ(rows.size(), static_cast<size_t>(kFrames));
        ASSERT_EQ(pictures.size(), 1u);
        std::string name = std::string("volsim_crash_camera_") + c.name + ".png";
        std::replace(name.begin(), name.end(), ' ', '_');
        Keep("shot" + std::to_string(kFrames - 1) + ".png", name);

        const std::string crash = "Status:Collision-Dived into the ground - Press F12 to Reload";
        size_t crashed = 0;
        while (crashed < rows.size() && rows[crashed].status != crash) ++crashed;
        ASSERT_LT(crashed, rows.size()) << "no crash";
        // The zoom: the eye comes nearer each frame until the circle begins.
        size_t circling = crashed + 1;
        while (circling < rows.size() &&
               Distance(rows[circling].eye, rows[circling].target) <
                   Distance(rows[circling - 1].eye, rows[circling - 1].target) - 1e-4)
            ++circling;
        ASSERT_LT(circling + 60, rows.size()) << "the zoom did not end";
        // 60 frames of 16 ms later: 11.5 degrees further round, as far out and as high.
        const TraceRow& from = rows[circling];
        const TraceRow& to = rows[circling + 60];
        EXPECT_LT(Distance(from.target, to.target), 1e-3) << "the wreck lies still";
        const double out = Distance(from.eye, from.target);
        EXPECT_GE(out, c.nearest);
        EXPECT_LE(out, c.farthest);
        EXPECT_NEAR(Distance(to.eye, to.target), out, 0.01 * out);
        EXPECT_NEAR(to.eye[1], from.eye[1], 1e-3);
        const double a = std::atan2(from.eye[2] - from.target[2], from.eye[0] - from.target[0]);
        const double b = std::atan2(to.eye[2] - to.target[2], to.eye[0] - to.target[0]);
        double turned = std::fabs(b - a) * 180.0 / 3.14159265358979;
        if (turned > 180.0) turned = 360.0 - turned;
        EXPECT_NEAR(turned, 60 * 0.016 * 12.0, 1.0) << "degrees round the wreck";

        const Image& picture = pictures[0];
        uint32_t wreck = 0;
        for (uint32_t y = picture.height / 2 - 6; y <= picture.height / 2 + 6; ++y)
            for (uint32_t x = picture.width / 2 - 6; x <= picture.width / 2 + 6; ++x) {
                const uint32_t rgb = Rgb(picture, x, y);
                if (!NearRgb(rgb, kSky) && !GroundColour(rgb)) ++wreck;
            }
        EXPECT_GT(wreck, 20u) << "the wreck at the picture's centre";
    }
}

TEST_F(VolsimPictureTest, ADialogOpenedByItsKeyShowsTheLastPictureBehindIt) {
    // On an X server the picture behind a dialog is the scene's last one, not black (the
    // presented frame cannot be read back there).
    XServer x;
    if (!x.Running()) GTEST_SKIP() << x.Error();
    std::vector<Image> pictures;
    Run("answer dialog \"Select Device\" cancel after=10\nframe 30: key F2\n", 32, {29, 30}, pictures);
    ASSERT_EQ(pictures.size(), 2u);
    Keep("shot30.png", "volsim_dialog_over_last_picture.png");
    const Image& before = pictures[0];
    const Image& dialog = pictures[1];
    ASSERT_EQ(dialog.width, 640u);
    ASSERT_EQ(dialog.height, 480u);
    const uint32_t bar = MenuBarRows(dialog);
    // The dialog in the middle, the sky, the grass and the readouts around it as they were.
    EXPECT_FALSE(NearRgb(Rgb(dialog, 320, 240), Rgb(before, 320, 240))) << "no dialog in the middle";
    for (auto [x0, y0] : {std::pair {600u, bar + 40}, std::pair {40u, 80u}, std::pair {20u, 400u}, std::pair {620u, 440u}})
        EXPECT_TRUE(NearRgb(Rgb(dialog, x0, y0), Rgb(before, x0, y0)))
            << "at " << x0 << "," << y0 << ": " << std::hex << Rgb(dialog, x0, y0) << " for " << Rgb(before, x0, y0);
    EXPECT_GT(YellowPixels(dialog, 0, bar, 140, bar + 22), 50u) << "the readouts behind the dialog";
}

// Alt+Enter on an X server without a window manager: the window itself takes the full-screen
// mode's size, and the picture drawn is that size (not a bigger picture cut to the windowed
// window); a second Alt+Enter gives the windowed window back.
TEST_F(VolsimPictureTest, FullScreenOnABareXServerFillsTheWindowItDrawsInto) {
    XServer x;
    if (!x.Running()) GTEST_SKIP() << x.Error();
    const std::string script = folder.Write("script.txt", std::string(kStart) +
                                                              "frame 100: key 13 alt\n"
                                                              "frame 400: key 13 alt\n");
    const std::string shot = folder.File("full.png");
    // The window's sizes as the X server has them, read as the trace rows arrive (each
    // state lasts some hundred frames), in the order seen.
    std::vector<std::pair<int, int>> sizes;
    size_t scanned = 0;
    ProcessResult run = RunProcess(
        VOLSIM_PATH,
        {"--root", folder.Path(), "--script", script, "--frames", "550", "--fixed-step-ms", "16", "--screenshot",
         shot + "@250", "--trace", "/L"},
        [&](pid_t, const std::string& out) {
            size_t end;
            while ((end = out.find('\n', scanned)) != std::string::npos) {
                const bool row = out[scanned] >= '0' && out[scanned] <= '9';
                scanned = end + 1;
                int width = 0, height = 0;
                if (!row || !x.WindowSize("Volantis", width, height)) continue;
                if (sizes.empty() || sizes.back() != std::pair(width, height)) sizes.emplace_back(width, height);
            }
        });
    ASSERT_EQ(run.status, 0) << run.err;
    std::optional<Image> picture = ReadPicture("full.png");
    ASSERT_TRUE(picture.has_value());
    Keep("full.png", "volsim_full_screen_bare_x.png");
    const std::pair<int, int> full(static_cast<int>(picture->width), static_cast<int>(picture->height));
    EXPECT_GT(full.first, 640) << "the picture kept the windowed size";
    const std::vector<std::pair<int, int>> expected = {{640, 480}, full, {640, 480}};
    EXPECT_EQ(sizes, expected) << "windowed, full screen at the picture's size, windowed again";
    // The readouts at the top left, the field down to the bottom right corner.
    EXPECT_GT(YellowPixels(*picture, 0, 0, 200, 60), 50u) << "the readouts";
    EXPECT_NE(Rgb(*picture, picture->width - 2, picture->height - 2), 0u) << "nothing drawn in the corner";
}

// The control stick display opened at its default place leaves the speed and height
// readouts in sight and sits below the menu bar at the top right.
TEST_F(VolsimPictureTest, TheStickDisplayKeepsOffTheReadouts) {
    std::vector<Image> pictures;
    Run("frame 5: command 40049\n", 60, {59}, pictures);
    ASSERT_EQ(pictures.size(), 1u);
    const Image& picture = pictures[0];
    ASSERT_EQ(picture.width, 640u);
    Keep("shot59.png", "volsim_stick_display.png");
    const uint32_t bar = MenuBarRows(picture);
    EXPECT_GT(YellowPixels(picture, 0, bar, 320, bar + 22), 150u) << "the speed and height readouts";
    // The display's two stick boxes: light outlines on its dark background, right of the
    // readouts and below the bar.
    uint32_t light = 0;
    for (uint32_t y = bar; y < bar + 200 && y < picture.height; ++y)
        for (uint32_t x = 330; x < picture.width; ++x) {
            const uint32_t c = Rgb(picture, x, y);
            if (((c >> 16) & 0xFF) > 200 && ((c >> 8) & 0xFF) > 200 && (c & 0xFF) > 200) ++light;
        }
    EXPECT_GT(light, 300u) << "the stick display at the top right";
}

}  // namespace
