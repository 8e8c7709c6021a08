#pragma once
// The files a recording names for the scene it shows from a point on: the scene file, the
// flown model's file, and the aircraft of a session appended to the scene in the session's
// order. A scene loaded alone has no appended aircraft; in a session's scene the flown model
// is one of them (flown from its slot, not loaded a second time).
//
// In the file the scene is one header entry (scene path, flown model path) followed, in a
// session's scene, by one header entry for each appended aircraft whose scene path is
// empty. A header with an empty scene path is otherwise never written (it names no scene,
// so playback refuses it), which is how playback tells the aircraft apart from the next
// scene header. The byte layout of every entry is unchanged.

#include <string>
#include <vector>

struct RecordedScene {
    std::string scenePath;
    std::string modelPath;               // "" when no model is flown
    std::vector<std::string> aircraft;   // the session's aircraft files; empty alone
};
