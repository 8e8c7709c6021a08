#pragma once
// Scripted answers to dialogs, so that tests and scripted runs never wait for a person.
// While a script is installed, every dialog takes the first answer that matches its kind
// and title; a dialog without an answer fails at once (it is recorded and ends as
// cancelled) instead of waiting.
//
// Script lines (other lines are left to other readers; "#" starts a comment line):
//   answer KIND TITLE RESULT [after=FRAMES] [repeat] [NAME=VALUE ...]
// KIND is "message", "question", "file", "dialog" or "*"; TITLE is a word or a quoted text
// ("\"" and "\\" escape inside quotes), "*" for any title; RESULT is ok, cancel, yes, no or
// a number; after=FRAMES keeps the dialog on screen for that many frames before the
// answer is given; repeat keeps the answer for every later match; NAME=VALUE pairs are
// the answer's fields (VALUE may be quoted), read by the dialog.

#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Results of modal dialogs (the values of the platform's dialog results).
enum DialogResult : int {
    DialogOpen = 0,  // still open
    DialogOk = 1,
    DialogCancel = 2,
    DialogYes = 6,
    DialogNo = 7,
};

struct ScriptedAnswer {
    std::string kind = "*";
    std::string title = "*";
    int result = DialogOk;
    int showFrames = 0;
    bool repeat = false;
    std::vector<std::pair<std::string, std::string>> fields;

    bool Matches(std::string_view dialogKind, std::string_view dialogTitle) const;
    const std::string* Field(std::string_view name) const;
    std::string FieldOr(std::string_view name, std::string_view fallback) const;
};

// One line of a script. False with the reason when the line is not a valid answer line.
bool ParseScriptedAnswer(std::string_view line, ScriptedAnswer& answer, std::string& error);

class DialogScript {
public:
    struct Record {
        std::string kind;
        std::string title;
        std::string text;    // a message box's text, for checks
        bool answered = false;
    };

    void Add(ScriptedAnswer answer);
    // Reads every answer line of a script text; other lines are skipped. False with the
    // line number and reason at the first bad answer line.
    bool AddLines(std::string_view text, std::string& error);

    // The answer for a dialog (and a record of it); none when no answer matches, which is
    // recorded as unexpected.
    std::optional<ScriptedAnswer> Take(std::string_view kind, std::string_view title, std::string_view text = {});

    // An answer not yet used names this dialog by its kind and title (not by "*"): for a
    // window that opens of itself only when a script expects it.
    bool Names(std::string_view kind, std::string_view title) const;

    size_t Remaining() const;       // answers not yet used (repeating ones included)
    std::vector<Record> Log() const;         // every dialog met, in order
    std::vector<Record> Unexpected() const;  // the dialogs that found no answer

private:
    mutable std::mutex mutex_;
    std::vector<ScriptedAnswer> answers_;
    std::vector<Record> log_;
};
