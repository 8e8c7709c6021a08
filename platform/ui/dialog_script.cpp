/*
 * Parses scripted answer lines and hands the answers to dialogs. AddLines picks the answer lines
 * out of a text, ParseScriptedAnswer splits each into words and fills a ScriptedAnswer, and Add
 * appends it to a list. Take then searches that list from the front, removes the answer it used
 * unless that one repeats, and logs the request whether or not an answer was found. One mutex
 * guards both the list and the log, so the readers return copies.
 */
#include "platform/ui/dialog_script.h"

#include "platform/system/text.h"

#include <charconv>

namespace {

// Splits a line into blank-separated words; double quotes group blanks into a word and
// "\"" and "\\" escape inside them.
bool SplitWords(std::string_view line, std::vector<std::string>& words, std::string& error) {
    std::string word;
    bool inWord = false;
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (quoted) {
            // Inside quotes a backslash before any other character stays in the word, so "C:\maps"
            // needs no doubling.
            if (c == '\\' && i + 1 < line.size() && (line[i + 1] == '"' || line[i + 1] == '\\')) {
                word += line[++i];
            } else if (c == '"') {
                quoted = false;
            } else {
                word += c;
            }
        } else if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            if (inWord) words.push_back(std::move(word));
            // The moved-from word has an unspecified value, so it is cleared before reuse.
            word.clear();
            inWord = false;
        } else if (c == '"') {
            quoted = true;
            // An opening quote alone starts a word, so "" yields an empty word, and a"b c"d is the
            // one word ab cd.
            inWord = true;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (quoted) {
        error = "unterminated quote";
        return false;
    }
    if (inWord) words.push_back(std::move(word));
    return true;
}

// The whole text must be a number: "12x" fails because parsing stops before its end. A failed call
// may still have changed value, as "-5" does.
bool ParseCount(std::string_view text, int limit, int& value) {
    if (text.empty()) return false;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() && value >= 0 && value <= limit;
}

bool ParseResult(std::string_view text, int& result) {
    struct Named {
        const char* name;
        int value;
    };
    static constexpr Named kNames[] = {{"ok", DialogOk}, {"cancel", DialogCancel}, {"yes", DialogYes}, {"no", DialogNo}};
    for (const Named& named : kNames)
        if (EqualsNoCase(text, named.name)) {
            result = named.value;
            return true;
        }
    // Zero is refused because it is DialogOpen, which would mean that the dialog has not ended.
    return ParseCount(text, 1000000, result) && result != DialogOpen;
}

}  // namespace

bool ScriptedAnswer::Matches(std::string_view dialogKind, std::string_view dialogTitle) const {
    return (kind == "*" || kind == dialogKind) && (title == "*" || title == dialogTitle);
}

// The first field of a repeated name wins. The pointer refers into fields and stays valid only
// while they are unchanged.
const std::string* ScriptedAnswer::Field(std::string_view name) const {
    for (const auto& [key, value] : fields)
        if (key == name) return &value;
    return nullptr;
}

// The fallback stands in for an absent field only; a field given as NAME= returns an empty string.
std::string ScriptedAnswer::FieldOr(std::string_view name, std::string_view fallback) const {
    const std::string* value = Field(name);
    return value ? *value : std::string(fallback);
}

bool ParseScriptedAnswer(std::string_view line, ScriptedAnswer& answer, std::string& error) {
    std::vector<std::string> words;
    if (!SplitWords(line, words, error)) return false;
    if (words.empty() || words[0] != "answer") {
        error = "not an answer line";
        return false;
    }
    if (words.size() < 4) {
        error = "answer needs a kind, a title and a result";
        return false;
    }
    ScriptedAnswer parsed;
    parsed.kind = words[1];
    parsed.title = words[2];
    if (!ParseResult(words[3], parsed.result)) {
        error = "unknown result \"" + words[3] + "\"";
        return false;
    }
    for (size_t i = 4; i < words.size(); ++i) {
        const std::string& word = words[i];
        if (word == "repeat") {
            parsed.repeat = true;
            continue;
        }
        // Only the first "=" separates, so path=a=b gives the field path the value a=b.
        size_t equals = word.find('=');
        if (equals == std::string::npos || equals == 0) {
            error = "expected NAME=VALUE, found \"" + word + "\"";
            return false;
        }
        std::string name = word.substr(0, equals);
        std::string value = word.substr(equals + 1);
        if (name == "after") {
            if (!ParseCount(value, 100000, parsed.showFrames)) {
                error = "after= needs a frame count from 0 to 100000";
                return false;
            }
            continue;
        }
        parsed.fields.emplace_back(std::move(name), std::move(value));
    }
    // Assigned last, so a failed parse leaves the caller's answer as it was.
    answer = std::move(parsed);
    return true;
}

void DialogScript::Add(ScriptedAnswer answer) {
    std::lock_guard lock(mutex_);
    answers_.push_back(std::move(answer));
}

bool DialogScript::AddLines(std::string_view text, std::string& error) {
    std::vector<std::string> lines = SplitLines(text);
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string_view line = TrimBlanks(lines[i]);
        if (line.empty() || line.front() == '#') continue;
        // The word must end after its six letters: "answers ok" is skipped, while a bare "answer"
        // goes on and fails in the parser.
        if (line.substr(0, 6) != "answer" || (line.size() > 6 && line[6] != ' ' && line[6] != '\t')) continue;
        ScriptedAnswer answer;
        std::string reason;
        if (!ParseScriptedAnswer(line, answer, reason)) {
            error = "line " + std::to_string(i + 1) + ": " + reason;
            return false;
        }
        // Answers added before a bad line stay in the script.
        Add(std::move(answer));
    }
    return true;
}

std::optional<ScriptedAnswer> DialogScript::Take(std::string_view kind, std::string_view title, std::string_view text) {
    std::lock_guard lock(mutex_);
    Record record {std::string(kind), std::string(title), std::string(text), false};
    for (size_t i = 0; i < answers_.size(); ++i) {
        if (!answers_[i].Matches(kind, title)) continue;
        // Copied before the erase, which destroys the element. A repeating answer stays in place
        // and so hides later answers that match the same dialogs.
        ScriptedAnswer answer = answers_[i];
        if (!answer.repeat) answers_.erase(answers_.begin() + static_cast<std::ptrdiff_t>(i));
        record.answered = true;
        log_.push_back(std::move(record));
        return answer;
    }
    log_.push_back(std::move(record));
    return std::nullopt;
}

// Take removes used answers, so a single-use answer stops counting here once it is given.
bool DialogScript::Names(std::string_view kind, std::string_view title) const {
    std::lock_guard lock(mutex_);
    for (const ScriptedAnswer& answer : answers_)
        if (answer.kind == kind && answer.title == title) return true;
    return false;
}

size_t DialogScript::Remaining() const {
    std::lock_guard lock(mutex_);
    return answers_.size();
}

std::vector<DialogScript::Record> DialogScript::Log() const {
    std::lock_guard lock(mutex_);
    return log_;
}

std::vector<DialogScript::Record> DialogScript::Unexpected() const {
    std::lock_guard lock(mutex_);
    std::vector<Record> result;
    for (const Record& record : log_)
        if (!record.answered) result.push_back(record);
    return result;
}
