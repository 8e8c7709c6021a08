#pragma once
// Message boxes as modal dialogs: a text with OK, or a question with Yes and No.

#include "platform/ui/dialog.h"

enum class MessageBoxButtons { Ok, YesNo };
enum class MessageBoxIcon { None, Information, Warning, Error, Question };

class MessageBoxDialog final : public Dialog {
public:
    MessageBoxDialog(std::string text, std::string title, MessageBoxButtons buttons = MessageBoxButtons::Ok,
                     MessageBoxIcon icon = MessageBoxIcon::None);

    std::string Title() const override { return title_; }
    // "message" for an OK box, "question" for Yes/No.
    std::string_view Kind() const override;
    std::string Text() const override { return text_; }
    int Draw() override;
    int Answer(const ScriptedAnswer& answer) override;

private:
    std::string text_;
    std::string title_;
    MessageBoxButtons buttons_;
    MessageBoxIcon icon_;
};
