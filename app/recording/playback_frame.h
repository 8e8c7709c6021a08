#pragma once
// One frame of a playback, drawn in place of the live scene: the next recorded frame's view,
// its objects at their recorded placements and "PLAYBACK MODE", paced to the frame's time
// stamp; then the listener and sound entries recorded before the next frame.

#include <functional>
#include <string>

class Device;
class RecFile;
class Scene;

enum PlaybackResult : int {
    kPlaybackFrameDrawn = 0,  // more entries follow
    kPlaybackEnded = 1,       // the recording has ended (or cannot be read on)
    kPlaybackHeaderNext = 2,  // a header entry is next: its files are to be loaded
};

// The pacing of a playback: the clock (seconds) and the wait (whole milliseconds).
struct PlaybackPacer {
    std::function<double()> now;
    std::function<void(int milliseconds)> sleep;
    double lastTick = 0.0;  // the clock at the previous playback frame
};

// What a playback has said so far: each notice is given once per playback.
struct PlaybackNotices {
    bool otherSceneFiles = false;  // an object number that the loaded scene does not have
};

// The notice of a recording that names objects the loaded scene does not have: it was
// made with other scene files (shown once per playback; the playback goes on).
std::string OtherSceneFilesText(const std::string& recordingPath);
constexpr const char* kPlaybackNoticeTitle = "Playback";

// The real clock and sleep.
PlaybackPacer MakeRealTimePacer();

// The longest wait for one frame, in milliseconds (recorded frames are at most 0.125 s
// apart; a damaged time stamp never holds the program longer).
constexpr int kLongestPlaybackWait = 125;

// Plays one frame of the recording into the scene's device. A null file shows "Recfile
// empty!!!" and ends the playback. Object numbers and sound indices that name nothing
// loaded are skipped; an object number past the objects numbered since the scene load (or
// below 0) means the recording was made with other scene files, which is said once, by a
// step after which the playback goes on (never by the step that ends it).
int PlaybackFrame(Scene& scene, Device& device, RecFile* file, PlaybackPacer& pacer, PlaybackNotices& notices);
