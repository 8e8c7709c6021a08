/*
 * Limits the message boxes of one load by standing in as the thread's message sink. The outermost
 * object installs itself in the constructor, and Show passes on or collects each message by the
 * file being read. The destructor puts the previous sink back, and Flush then sends one summary
 * per file to it. Nested objects do nothing, since countingLoad already points at the outer one.
 */
#include "expr/load_messages.h"

#include "expr/source_context.h"

#include <algorithm>

namespace {

thread_local LoadMessages* countingLoad = nullptr;

// A message on one line: its lines joined, the file's own name left out (the summary names
// it once), cut to kLoadMessagesLineLimit characters.
std::string OneLine(std::string_view text, const std::string& file) {
    std::string line;
    const std::string fileLine = "File: " + file;
    size_t position = 0;
    while (position <= text.size()) {
        size_t end = text.find('\n', position);
        if (end == std::string_view::npos) end = text.size();
        std::string_view part = text.substr(position, end - position);
        position = end + 1;
        while (!part.empty() && (part.back() == '\r' || part.back() == ' ')) part.remove_suffix(1);
        while (!part.empty() && part.front() == '\r') part.remove_prefix(1);
        // A line "File: a.sce, [Main] Key" keeps only "[Main] Key"; a line with nothing left is
        // dropped.
        if (part.substr(0, fileLine.size()) == fileLine) {
            part.remove_prefix(fileLine.size());
            if (part.substr(0, 2) == ", ") part.remove_prefix(2);
        }
        if (part.empty()) continue;
        if (!line.empty()) line += " - ";
        line.append(part);
    }
    if (line.size() > kLoadMessagesLineLimit) line = line.substr(0, kLoadMessagesLineLimit - 3) + "...";
    return line;
}

}  // namespace

LoadMessages::LoadMessages() : counting_(countingLoad == nullptr) {
    if (!counting_) return;
    countingLoad = this;
    outer_ = SetThreadMessageSink(this);
}

LoadMessages::~LoadMessages() {
    if (!counting_) return;
    // The sink is put back before Flush, so a message raised while a summary shows is not
    // collected into the files_ list being walked.
    SetThreadMessageSink(outer_);
    countingLoad = nullptr;
    Flush();
}

void LoadMessages::Show(std::string_view text, std::string_view title) {
    MessageSink& next = outer_ ? *outer_ : InstalledMessageSink();
    const std::string file = SourceContext::CurrentFile();
    if (file.empty()) {
        next.Show(text, title);
        return;
    }
    auto found = std::find_if(files_.begin(), files_.end(), [&](const FileMessages& f) { return f.file == file; });
    if (found == files_.end()) {
        FileMessages first;
        first.file = file;
        found = files_.insert(files_.end(), std::move(first));
    }
    if (found->shown < kLoadMessagesShownPerFile) {
        ++found->shown;
        next.Show(text, title);
        return;
    }
    // Every collected message counts, though only the first ten are stored: 15 messages give 3
    // shown, "12 more" and 10 lines, then "..." for the rest.
    if (found->collected++ == 0) found->title = title;
    if (found->lines.size() < kLoadMessagesListed) found->lines.push_back(OneLine(text, file));
}

bool LoadMessages::FirstTimeInLoad(const std::string& key) {
    // Outside a load the test stops at the null pointer, so no key is remembered.
    return countingLoad == nullptr || countingLoad->asked_.insert(key).second;
}

void LoadMessages::Flush() {
    MessageSink& next = outer_ ? *outer_ : InstalledMessageSink();
    for (const FileMessages& f : files_) {
        if (f.collected == 0) continue;
        std::string text = "... and " + std::to_string(f.collected) + " more message" + (f.collected == 1 ? "" : "s") +
                           " for " + f.file + ":";
        for (const std::string& line : f.lines) text += "\n" + line;
        if (f.collected > f.lines.size()) text += "\n...";
        next.Show(text, f.title);
    }
    files_.clear();
}
