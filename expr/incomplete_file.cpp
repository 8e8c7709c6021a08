#include "expr/incomplete_file.h"

#include "expr/tokenizer.h"

namespace {

// The things missing that the message lists one by one.
constexpr size_t kListedMissing = 5;

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// The value stops where an expression cannot end: a bracket is still open, or the last
// token is an operator, "(" or ",".
bool StopsInsideExpression(std::string_view value) {
    ExpressionTokenizer tokens(value);
    std::string token, last;
    int open = 0;
    while (tokens.Next(token)) {
        if (token == "(") ++open;
        if (token == ")" && open > 0) --open;
        last = token;
    }
    if (open > 0) return true;
    return last.size() == 1 && last != ")" && std::string_view("+-/*^(=#><&|,!").find(last[0]) != std::string_view::npos;
}

}  // namespace

bool EndsInsideALine(std::string_view text) { return !text.empty() && text.back() != '\n' && text.back() != '\r'; }

TextEnd EndOfText(std::string_view text) {
    TextEnd end;
    std::string_view lastLine;
    // "\n", "\r\n" and a lone "\r" end a line.
    for (size_t start = 0; start < text.size() || end.line == 0;) {
        size_t stop = text.find_first_of("\r\n", start);
        if (stop == std::string_view::npos) stop = text.size();
        lastLine = Trimmed(text.substr(start, stop - start));
        ++end.line;
        if (!lastLine.empty() && lastLine.front() == '[' && lastLine.find(']') != std::string_view::npos)
            end.section = Trimmed(lastLine.substr(1, lastLine.find(']') - 1));
        if (stop == text.size()) break;
        start = stop + (text[stop] == '\r' && stop + 1 < text.size() && text[stop + 1] == '\n' ? 2 : 1);
        if (start == text.size()) {
            // The text ends with its line end: no line follows.
            lastLine = {};
            break;
        }
    }
    if (lastLine.empty() || lastLine.front() == ';') return end;
    if (lastLine.front() == '[') {
        // A whole header opens the section the text ends in; one without its "]" is no header.
        end.insideHeader = lastLine.find(']') == std::string_view::npos;
        return end;
    }
    const size_t equals = lastLine.find('=');
    if (equals == std::string_view::npos) {
        end.name = lastLine;
        return end;
    }
    end.key = Trimmed(lastLine.substr(0, equals));
    end.insideExpression = StopsInsideExpression(lastLine.substr(equals + 1));
    return end;
}

std::string DescribeEndOfText(const TextEnd& end) {
    std::string text = "it ends inside line " + std::to_string(end.line);
    const std::string& what = end.key.empty() ? end.name : end.key;
    if (!end.section.empty()) text += " ([" + end.section + "]" + (what.empty() ? "" : " " + what) + ")";
    if (end.insideExpression) text += ", in the middle of an expression";
    if (end.insideHeader) text += ", inside a section header";
    return text;
}

std::string IncompleteFileText(std::string_view kind, const std::string& path, const std::vector<std::string>& missing) {
    std::string text = std::string(kind) + " " + path + " is incomplete (is the file cut short?):";
    for (size_t i = 0; i < missing.size() && i < kListedMissing; ++i) text += "\n- " + missing[i];
    if (missing.size() > kListedMissing) text += "\n- and " + std::to_string(missing.size() - kListedMissing) + " more";
    return text;
}
