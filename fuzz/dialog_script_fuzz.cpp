// Dialog answers of a script file: every line is read as an answer line, and the whole
// text as a script. Parsed answers must hold what the parser promises.

#include "platform/system/text.h"
#include "platform/ui/dialog_script.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    for (const std::string& line : SplitLines(text)) {
        ScriptedAnswer answer;
        std::string error;
        if (ParseScriptedAnswer(line, answer, error)) {
            if (answer.result == DialogOpen || answer.showFrames < 0 || answer.showFrames > 100000) std::abort();
            for (const auto& [name, value] : answer.fields)
                if (name.empty() || answer.Field(name) == nullptr) std::abort();
        } else if (error.empty()) {
            std::abort();
        }
    }
    DialogScript script;
    std::string error;
    if (script.AddLines(text, error)) {
        size_t before = script.Remaining();
        // Any dialog takes at most one answer per request.
        for (const char* kind : {"message", "question", "file", "dialog"}) {
            auto answer = script.Take(kind, "Volantis");
            if (answer && !answer->Matches(kind, "Volantis")) std::abort();
        }
        if (script.Remaining() > before || script.Log().size() != 4) std::abort();
    } else if (error.empty()) {
        std::abort();
    }
    return 0;
}
