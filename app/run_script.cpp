/*
 * Turns the text of a run script into a list of timed actions in the order they are to be taken. A
 * first pass parses each "frame" line into an action and stops at the first bad one; a second
 * groups relative actions behind the absolute one they follow and sorts the groups. The caller's
 * list is replaced only after the whole text has parsed, so a failure leaves it as it was and
 * fills in just the error text.
 */
#include "app/run_script.h"

#include "platform/system/text.h"
#include "platform/window/key_map.h"
#include "platform/window/window_event.h"

#include <algorithm>
#include <charconv>
#include <sstream>

namespace {

// The whole text must be one number within the inclusive range: "0x1B" gives 27, while "12a" fails
// because parsing stops before the end. A bare "0x" is too short for the prefix test and fails as
// decimal at the x. The value may be written even when the result is false, so use it only on
// true.
bool ParseNumber(std::string_view text, long minimum, long maximum, long& value) {
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    }
    if (text.empty()) return false;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    return ec == std::errc() && end == text.data() + text.size() && value >= minimum && value <= maximum;
}

std::vector<std::string> Words(std::string_view text) {
    std::vector<std::string> words;
    std::istringstream stream {std::string(text)};
    for (std::string word; stream >> word;) words.push_back(word);
    return words;
}

}  // namespace

// A single character is a key name, not a code: "7" gives 55, the code of the digit key, and "a"
// gives 65 like "A". Codes below 10 therefore need a longer form such as "0x8".
int ParseVirtualKey(std::string_view text) {
    if (text.empty()) return 0;
    if (text.size() == 1) {
        char c = text[0];
        if (c >= 'a' && c <= 'z') return c - 'a' + 'A';
        if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return c;
        return 0;
    }
    // "F5" gives 5 to vk::F. "F25" is out of range, falls through to the plain number test, fails
    // there too and returns 0. A lone "F" was already taken as a letter.
    if ((text[0] == 'F' || text[0] == 'f') && text.size() <= 3) {
        long n = 0;
        if (ParseNumber(text.substr(1), 1, 24, n)) return vk::F(static_cast<int>(n));
    }
    long code = 0;
    if (ParseNumber(text, 1, 255, code)) return static_cast<int>(code);
    return 0;
}

bool ParseTimedActions(std::string_view text, std::vector<TimedAction>& actions, std::string& error) {
    std::vector<std::string> lines = SplitLines(text);
    std::vector<TimedAction> parsed;
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string_view line = TrimBlanks(lines[i]);
        // The word must be exactly "frame": "frames 3:" and "frame:" are skipped as other readers'
        // lines, while a bare "frame" passes and then fails for its missing colon.
        if (line.substr(0, 5) != "frame" || (line.size() > 5 && line[5] != ' ' && line[5] != '\t')) continue;
        auto fail = [&](const std::string& reason) {
            error = "line " + std::to_string(i + 1) + ": " + reason;
            return false;
        };
        size_t colon = line.find(':');
        if (colon == std::string_view::npos) return fail("\"frame N:\" needs a colon");
        TimedAction action;
        std::string_view when = TrimBlanks(line.substr(5, colon - 5));
        const size_t blank = when.find_first_of(" \t");
        // Splits at the first blank: "+3 when joined" leaves "+3" as the number and two words as
        // the condition. "+ 3" fails here, because "3" is then read as a condition.
        if (blank != std::string_view::npos) {
            const std::vector<std::string> condition = Words(when.substr(blank));
            when = when.substr(0, blank);
            if (condition.size() != 2 || condition[0] != "when") return fail("expected \"when joined\" or \"when listed\"");
            if (condition[1] == "joined")
                action.condition = TimedAction::Condition::Joined;
            else if (condition[1] == "listed")
                action.condition = TimedAction::Condition::Listed;
            else
                return fail("unknown condition \"" + condition[1] + "\"");
        }
        // The sign is removed because ParseNumber does not accept a plus; a second one is
        // therefore a bad frame number.
        if (!when.empty() && when[0] == '+') {
            action.relative = true;
            when.remove_prefix(1);
        }
        if (!ParseNumber(when, 0, 1000000000L, action.frame)) return fail("bad frame number");
        std::vector<std::string> words = Words(line.substr(colon + 1));
        if (words.empty()) return fail("nothing to do");
        if (words[0] == "screenshot") {
            if (words.size() != 1) return fail("unexpected \"" + words[1] + "\"");
            action.kind = TimedAction::Kind::Screenshot;
            parsed.push_back(action);
            continue;
        }
        // next counts the words used up, so anything left over is an error. "command 7" uses two
        // and "7" uses one, and both give command 7; a bare number is never read as a key.
        size_t next = 0;
        long command = 0;
        if (words[0] == "command" || ParseNumber(words[0], 1, 65535, command)) {
            if (words[0] == "command") {
                if (words.size() < 2 || !ParseNumber(words[1], 1, 65535, command)) return fail("bad command id");
                next = 2;
            } else {
                next = 1;
            }
            if (next != words.size()) return fail("unexpected \"" + words[next] + "\"");
            action.kind = TimedAction::Kind::Command;
            action.value = static_cast<int>(command);
            parsed.push_back(action);
            continue;
        }
        if (words[0] == "keydown")
            action.kind = TimedAction::Kind::KeyDown;
        else if (words[0] == "keyup")
            action.kind = TimedAction::Kind::KeyUp;
        else if (words[0] == "key")
            action.kind = TimedAction::Kind::KeyPress;
        else
            return fail("unknown action \"" + words[0] + "\"");
        // The key code is stored within the test; 0 is what ParseVirtualKey returns for text that
        // names no key.
        if (words.size() < 2 || (action.value = ParseVirtualKey(words[1])) == 0) return fail("bad key");
        for (size_t w = 2; w < words.size(); ++w) {
            const std::string& word = words[w];
            if (word == "shift")
                action.modifiers |= ModifierShift;
            else if (word == "ctrl")
                action.modifiers |= ModifierControl;
            else if (word == "alt")
                action.modifiers |= ModifierAlt;
            else if (word == "repeat")
                action.repeat = true;
            else
                return fail("unknown key modifier \"" + word + "\"");
        }
        parsed.push_back(action);
    }
    // Each absolute action leads the relative ones after it; the runs are sorted by the
    // leader's frame (relative actions before the first absolute one lead from frame 0).
    std::vector<std::vector<TimedAction>> runs;
    // Frames 10, +5, 3, +2 form the runs (10, +5) and (3, +2), which sort to 3, +2, 10, +5.
    // Sorting single actions instead would tear relative ones from the action they count from.
    for (const TimedAction& action : parsed) {
        if (!action.relative || runs.empty()) runs.emplace_back();
        runs.back().push_back(action);
    }
    auto leaderFrame = [](const std::vector<TimedAction>& run) { return run.front().relative ? 0L : run.front().frame; };
    // The sort must be stable so that runs with the same leading frame keep their script order.
    std::stable_sort(runs.begin(), runs.end(),
                     [&](const auto& a, const auto& b) { return leaderFrame(a) < leaderFrame(b); });
    actions.clear();
    for (const auto& run : runs) actions.insert(actions.end(), run.begin(), run.end());
    return true;
}
