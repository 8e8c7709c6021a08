#pragma once
// The messages of one load (a scene, a model): a damaged file would otherwise open one
// message box per bad value. While a LoadMessages object lives, the first
// kLoadMessagesShownPerFile messages about each file (the file of the innermost
// SourceContext frame) are shown as they come; the rest are collected and shown when the
// object goes, as one message per file: "... and N more messages for FILE:" followed by the
// first kLoadMessagesListed of them, one line each. Messages about no file are shown as
// they come.
//
// Only the calling thread's messages are counted. A LoadMessages made while another one
// of the same thread lives (a model loaded by a scene) leaves the counting to that one, so
// a file's count runs over the whole outermost load.

#include "platform/system/messages.h"

#include <cstddef>
#include <set>
#include <string>
#include <vector>

constexpr size_t kLoadMessagesShownPerFile = 3;
constexpr size_t kLoadMessagesListed = 10;
// A listed message is cut to this many characters.
constexpr size_t kLoadMessagesLineLimit = 200;

class LoadMessages final : public MessageSink {
public:
    LoadMessages();
    // Shows the collected messages.
    ~LoadMessages() override;
    LoadMessages(const LoadMessages&) = delete;
    LoadMessages& operator=(const LoadMessages&) = delete;

    void Show(std::string_view text, std::string_view title) override;

    // True the first time the outermost load of this thread asks about the key, false after
    // that (a file that several entries of a scene name says its own faults once); always
    // true outside a load.
    static bool FirstTimeInLoad(const std::string& key);

private:
    struct FileMessages {
        std::string file;
        size_t shown = 0;
        size_t collected = 0;
        std::string title;               // of the first collected message
        std::vector<std::string> lines;  // the first collected messages, one line each
    };
    void Flush();

    bool counting_ = false;  // false inside another LoadMessages of this thread
    MessageSink* outer_ = nullptr;
    std::vector<FileMessages> files_;  // in the order of their first message
    std::set<std::string> asked_;      // the keys of FirstTimeInLoad
};
