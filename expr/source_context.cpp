/*
 * Keeps a chain of frames per thread saying which text is being read, and formats the innermost
 * one for messages. Construction pushes and destruction pops, so frames must end in reverse order
 * on the thread that made them.
 */
#include "expr/source_context.h"

#include "platform/system/ini.h"

namespace {

thread_local SourceContext* innermost = nullptr;

}  // namespace

SourceContext::SourceContext(std::string file, std::string section, std::string key)
    : outer_(innermost), file_(std::move(file)), section_(std::move(section)), key_(std::move(key)) {
    // Only the file is inherited; an outer section and key would not describe this frame's text.
    if (file_.empty() && outer_) file_ = outer_->file_;
    innermost = this;
}

SourceContext::~SourceContext() { innermost = outer_; }

std::string SourceContext::Describe() {
    const SourceContext* frame = innermost;
    if (!frame || frame->file_.empty()) return {};
    std::string text = "\nFile: " + frame->file_;
    if (!frame->section_.empty() && !frame->key_.empty()) {
        // The line is looked up only now, when there is something to say about it.
        if (const int line = ProfileKeyLine(frame->file_, frame->section_, frame->key_); line > 0)
            text += ", line " + std::to_string(line);
        // Still added when no line number was found.
        text += " ([" + frame->section_ + "] " + frame->key_ + ")";
    }
    return text;
}

std::string SourceContext::CurrentFile() { return innermost ? innermost->file_ : std::string(); }
