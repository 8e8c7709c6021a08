#pragma once
// Where the text being read comes from, for the messages about it: while a frame lives on
// a thread, a message raised there names the file, and the line, section and key when the
// frame knows them. Frames nest (a child model read while its parent loads); the innermost
// one is named, and a frame without a file takes its file from the one around it.

#include <string>

class SourceContext {
public:
    explicit SourceContext(std::string file, std::string section = {}, std::string key = {});
    ~SourceContext();
    SourceContext(const SourceContext&) = delete;
    SourceContext& operator=(const SourceContext&) = delete;

    // "\nFile: PATH, line N ([Section] Key)" for the innermost frame of this thread (the line
    // and the section part only when known), "" outside any frame.
    static std::string Describe();
    // The file of the innermost frame of this thread; "" outside any frame.
    static std::string CurrentFile();

private:
    SourceContext* outer_ = nullptr;
    std::string file_, section_, key_;
};
