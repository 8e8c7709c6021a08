#include "expr/component.h"

#include "platform/system/files.h"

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
        while (pos_ < text_.size() && piece.size() < kPieceLength) {
            char c = text_[pos_];
            if (c == '\r' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '\n') {
                pos_ += 2;
                piece.push_back('\n');
                break;
            }
            ++pos_;
            piece.push_back(c);
            if (c == '\n') break;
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
    std::string text;
    if (!ReadWholeFile(dataFilePath, text)) return false;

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
