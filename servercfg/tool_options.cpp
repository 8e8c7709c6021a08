/*
 * Turns the argument list into a ToolOptions value and supplies the help text. The parser goes
 * from left to right and stops at the first argument it cannot use, leaving the reason in the
 * error string. An option's value may follow "=" or be the next argument.
 */
#include "servercfg/tool_options.h"

bool ParseToolOptions(const std::vector<std::string>& arguments, ToolOptions& options, std::string& error) {
    // Options of an earlier call are dropped here. After a false return, the fields read before
    // the bad argument remain set.
    options = ToolOptions {};
    for (size_t i = 0; i < arguments.size(); ++i) {
        std::string name = arguments[i];
        std::string value;
        bool hasValue = false;
        // Splits at the first "=": "--root=a=b" gives the name "--root" and the value "a=b". A
        // name without the leading "--" is kept whole, so "-h=1" is an unknown option.
        if (size_t equals = name.find('='); name.rfind("--", 0) == 0 && equals != std::string::npos) {
            value = name.substr(equals + 1);
            name.resize(equals);
            hasValue = true;
        }
        // Advances i past a value taken from the next argument, so the loop does not read it as an
        // option: "--root --help" makes "--help" the folder.
        auto takeValue = [&]() {
            if (!hasValue) {
                if (i + 1 >= arguments.size()) {
                    error = name + " needs a value";
                    return false;
                }
                value = arguments[++i];
            }
            // Catches "--root=" as well as an empty string given as the next argument.
            if (value.empty()) {
                error = name + " needs a value";
                return false;
            }
            return true;
        };
        if (name == "--help" || name == "-h") {
            options.help = true;
        } else if (name == "--root") {
            if (!takeValue()) return false;
            options.root = value;
        } else if (name == "--script") {
            if (!takeValue()) return false;
            options.scriptPath = value;
        } else if (name == "--screenshot") {
            if (!takeValue()) return false;
            options.screenshotPath = value;
        } else {
            error = "unknown option " + name;
            return false;
        }
    }
    return true;
}

std::string ToolUsage() {
    return R"(Usage: skyfaircfg [OPTIONS]

Edits the configuration of a Skyfair multiplayer server: VLMP.INI (update frequency,
players, passwords) and server.ctl (scenery and aircraft files) in the program folder.

  --root DIR      program folder (default: the folder of the program file)
  --script FILE   scripted run: answers to the dialogs
  --screenshot F  write the last frame that showed the dialog to F (PNG); with a
                  script, after=FRAMES keeps the dialog on screen for the picture
  --help          this text

Script lines ("#" starts a comment):
  answer KIND TITLE RESULT [after=FRAMES] [repeat] [NAME=VALUE ...]
      KIND message, question, file, dialog or *; TITLE a word, "quoted text" or *;
      RESULT ok, cancel, yes, no or a number.
  "Configure Skyfair Server" (dialog): ok saves, cancel leaves the files as they were;
      fields in the order given: scenery=, frequency=, players=, flyer=, spectator= type
      into a field; browse=1, add=1 press the button (a file answer then chooses the
      file); select=N clicks line N of the aircraft list (0 the first); delete=1.
  File dialogs: path= (relative to the scenes or models folder, or absolute).
  A dialog without a matching answer ends as cancelled and the run fails (status 3).

Exit status: 0 normal end (Save or Cancel), 1 no window for the dialog, 2 bad options
or script, 3 a dialog had no scripted answer, 4 the screenshot was not written.
)";
}
