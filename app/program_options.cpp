/*
 * Turns the argument list into ProgramOptions and supplies the help text. ParseProgramOptions
 * walks the arguments once from left to right: one without a leading "--" is added to commandLine,
 * the others are split into name and value and checked as they are met. The first bad one ends the
 * walk with a reason in error, and options then holds whatever was set before it. When an option
 * with a value is given twice, the later value stands.
 */
#include "app/program_options.h"

#include <charconv>

namespace {

// Accepts a decimal number only if it fills the whole text: "12x", " 12" and "+12" all fail. The
// range is checked after value has been written, so a number outside it is refused but still left
// in value.
bool ParseCount(const std::string& text, long minimum, long maximum, long& value) {
    if (text.empty()) return false;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() && value >= minimum && value <= maximum;
}

}  // namespace

bool ParseProgramOptions(const std::vector<std::string>& arguments, ProgramOptions& options, std::string& error) {
    // Starting from the defaults keeps settings of an earlier call from lingering. error is
    // written only on failure, so it tells nothing after a true result.
    options = ProgramOptions {};
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument.rfind("--", 0) != 0) {
            // The blank goes in only between two words, so "/L" followed by "x" gives "/L x" with
            // none at the front, even when options stood between them.
            if (!options.commandLine.empty()) options.commandLine += ' ';
            options.commandLine += argument;
            continue;
        }
        std::string name = argument;
        std::string value;
        bool hasValue = false;
        // The split is at the first "=", so "--root=a=b" gives the value "a=b".
        if (size_t equals = argument.find('='); equals != std::string::npos) {
            name = argument.substr(0, equals);
            value = argument.substr(equals + 1);
            hasValue = true;
        }
        // Yields the value after "=" if there was one, even an empty one; otherwise it takes the
        // next argument. Advancing i there makes the main loop skip the argument used as the
        // value. It must be called only by options that need a value, as a plain switch would
        // swallow its neighbour.
        auto takeValue = [&]() {
            if (hasValue) return true;
            if (i + 1 >= arguments.size()) {
                error = name + " needs a value";
                return false;
            }
            value = arguments[++i];
            return true;
        };
        if (name == "--help" || name == "-h") {
            options.help = true;
        } else if (name == "--trace") {
            options.trace = true;
        } else if (name == "--fail-device-creation") {
            options.failDeviceCreation = true;
        } else if (name == "--root") {
            if (!takeValue()) return false;
            if (value.empty()) {
                error = "--root needs a folder";
                return false;
            }
            options.root = value;
        } else if (name == "--script") {
            if (!takeValue()) return false;
            options.scriptPath = value;
        } else if (name == "--frames") {
            if (!takeValue()) return false;
            // Zero is a valid count, which is why the field's default is -1 and not 0.
            if (!ParseCount(value, 0, 1000000000L, options.frames)) {
                error = "--frames needs a count from 0";
                return false;
            }
        } else if (name == "--fixed-step-ms") {
            // ParseCount writes a long, while the field is an int. The limit of 1000 makes the
            // later cast lossless, and a refused number never reaches options.
            long step = 0;
            if (!takeValue()) return false;
            if (!ParseCount(value, 1, 1000, step)) {
                error = "--fixed-step-ms needs milliseconds from 1 to 1000";
                return false;
            }
            options.fixedStepMs = static_cast<int>(step);
        } else if (name == "--screenshot") {
            if (!takeValue()) return false;
            size_t at = value.rfind('@');
            // FILE@script: taken by the script's "screenshot" action.
            const bool byScript = at != std::string::npos && value.substr(at + 1) == "script";
            if (at == std::string::npos || at == 0 ||
                (!byScript && !ParseCount(value.substr(at + 1), 0, 1000000000L, options.screenshotFrame))) {
                error = "--screenshot needs FILE@FRAME";
                return false;
            }
            // Frames count from 0, so -1 matches none. It also clears a frame number left by an
            // earlier --screenshot.
            if (byScript) options.screenshotFrame = -1;
            options.screenshotPath = value.substr(0, at);
        } else if (name == "--hold-file") {
            if (!takeValue()) return false;
            if (value.empty()) {
                error = "--hold-file needs a file";
                return false;
            }
            options.holdPath = value;
        } else {
            error = "unknown option " + name;
            return false;
        }
    }
    return true;
}

// The option names and limits are written out again by hand here, so a change in
// ParseProgramOptions, such as to the 1 to 1000 range of --fixed-step-ms, has to be made in this
// text too.
std::string ProgramUsage() {
    // In this raw string line breaks and leading blanks are printed as they stand, so the text
    // must not be indented with the code. A closing parenthesis directly followed by a double
    // quote would end it early.
    return R"(Usage: volsim [OPTIONS] [/L]

Volantis, a flight simulator for radio-controlled model aircraft.

  /L                     quick start: no splash screen
  --root DIR             program folder (default: the folder of the program file)
  --script FILE          scripted run: answers to dialogs and timed commands and keys
  --frames N             leave through the normal shutdown after N frames
  --fixed-step-ms N      every frame steps N milliseconds (1 to 1000), whatever the time taken
  --screenshot FILE@N    write the picture of frame N (0 is the first) to FILE (PNG);
                         FILE@script: of the frame of the script's "screenshot"
  --hold-file FILE       while FILE exists, no frame is drawn and the clock stands still;
                         the window and the connection go on
  --trace                one CSV line per frame on stdout (columns below)
  --fail-device-creation test: the drawing device cannot be made
  --help                 this text

Script lines ("#" starts a comment):
  answer KIND TITLE RESULT [after=FRAMES] [repeat] [NAME=VALUE ...]
      KIND message, question, file, dialog or *; TITLE a word, "quoted text" or *;
      RESULT ok, cancel, yes, no or a number. Fields of the program's dialogs:
        "Join Skyfair": name=, password=, lan=0|1, address=
        "Select Interface Port": port=        file dialogs: path=
  frame N: ID                   command ID before frame N (e.g. "frame 20: 40006" exits)
  frame N: keydown KEY [MODS]   a key pressed (MODS: shift ctrl alt repeat)
  frame N: keyup KEY [MODS]     a key released
  frame N: key KEY [MODS]       pressed and released
  frame N: screenshot           the picture for --screenshot FILE@script
  frame N when joined|listed: ...  held from frame N until a session is joined, or until
                                the players submenu lists another player (with every later line)
  frame +N: ...                 N frames after the line before it was taken
      KEY: a virtual-key code (decimal or 0x hex), a letter or digit, or F1 to F24.
  A dialog without a matching answer ends as cancelled and the run fails (status 3).

Trace columns (empty where the scene does not tell):
  frame,time,step,x,y,z,rot_x,rot_y,rot_z,speed,contact,substeps,eye_x,eye_y,eye_z,target_x,target_y,target_z,status,players
  time: simulated seconds so far; step: this frame's simulated seconds (0 when skipped);
  x y z: flown model position (m); rot_x rot_y rot_z: its rotations (degrees);
  speed: m/s; contact: ground-contact state; substeps: physics sub-steps this frame;
  eye, target: the camera; status: the status line;
  players: the names in the players submenu, ";" between them.

Exit status: 0 normal end (also after Cancel in the join dialog), 1 the 3D environment
could not be made, 2 bad options or script, 3 a dialog had no scripted answer, 4 the
screenshot could not be written, 5 the network client could not be made.
)";
}
