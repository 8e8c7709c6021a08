#include "expr/component.h"

#include "platform/system/files.h"
#include "platform/system/ini.h"

#include <string_view>

namespace {

constexpr size_t kPieceLength = 1998;

// Cuts text into the pieces a line-by-line reader with a 1998-character limit returns:
// each piece ends after its "\n" ("\r\n" counts as one "\n") or after 1998 characters.
class PieceReader {
public:
    explicit PieceReader(std::string_view text) : text_(text) {}

    bool Next(std::string& piece) {
        piece.clear();
        if (pos_ >= text_.size()) return false;
        const std::string_view window = text_.substr(pos_, kPieceLength);
        const size_t newline = window.find('\n');
        if (newline != std::string_view::npos) {
            // "\r\n" ends the piece as one "\n".
            const size_t end = newline > 0 && window[newline - 1] == '\r' ? newline - 1 : newline;
            piece.assign(window.substr(0, end));
            piece.push_back('\n');
            pos_ += newline + 1;
        } else if (window.size() == kPieceLength && window.back() == '\r' && pos_ + kPieceLength < text_.size() &&
                   text_[pos_ + kPieceLength] == '\n') {
            // A "\r\n" that starts at the last place of a full piece still ends it.
            piece.assign(window.substr(0, kPieceLength - 1));
            piece.push_back('\n');
            pos_ += kPieceLength + 1;
        } else {
            piece.assign(window);
            pos_ += window.size();
        }
        return true;
    }

private:
    std::string_view text_;
    size_t pos_ = 0;
};

std::string_view HeaderName(std::string_view piece) {
    size_t end = piece.find_first_of(" \t\n", 1);
    std::string_view run = piece.substr(1, end == std::string_view::npos ? std::string_view::npos : end - 1);
    if (!run.empty()) run.remove_suffix(1);
    return run;
}

}  // namespace

bool BaseComponent::ReadSectionLines(const std::string& section) {
    sectionLines.clear();
    const std::shared_ptr<const std::string> file = ReadFileInBatch(dataFilePath);
    if (!file) return false;
    const std::string_view text = *file;
    // A header of the section starts with "[" and its name: without them it is not there.
    if (text.find("[" + section) == std::string_view::npos) return true;

    PieceReader reader(text);
    std::string piece;
    bool found = false;
    while (!found && reader.Next(piece))
        found = !piece.empty() && piece[0] == '[' && HeaderName(piece) == section;
    if (!found) return true;

    while (reader.Next(piece)) {
        std::string_view line = piece;
        while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
        if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
        while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
        if (line.empty() || line.front() == ';') continue;
        if (line.front() == '[') break;
        sectionLines.emplace_back(line);
    }
    return true;
}
