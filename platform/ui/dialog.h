#pragma once
// A modal dialog of the user interface. UiShell::RunModal shows it and runs a nested loop
// until it ends, then returns its result; under a dialog script it takes a scripted
// answer instead.

#include "platform/ui/dialog_script.h"

#include <string>
#include <string_view>

class Dialog {
public:
    virtual ~Dialog() = default;
    // Program text (Windows-1252): the window title, and the key of scripted answers.
    virtual std::string Title() const = 0;
    // "message", "question", "file" or "dialog": the kind scripted answers name.
    virtual std::string_view Kind() const { return "dialog"; }
    // A message box's text, kept in the script's log.
    virtual std::string Text() const { return {}; }
    // Draws the contents inside the dialog's window once a frame (a UI frame is current).
    // Returns DialogOpen while the dialog stays open, else its result.
    virtual int Draw() = 0;
    // Takes a scripted answer in place of the user (its fields set the dialog's values)
    // and returns the dialog's result.
    virtual int Answer(const ScriptedAnswer& answer) { return answer.result; }
};
