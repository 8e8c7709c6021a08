#pragma once
// Signs that a data file (a scene, a model) was cut short, and the message that says so.
//
// A file cut short ends inside a line: its last character is no line end. That alone says
// little (many editors write no line end after the last line), so the readers look at where
// the last line stops: inside a section header, before the "=" of a key, or inside an
// expression are places where no whole file ends. Where it stops, only the reader of the
// file knows which sections hold keys and which keys are expressions.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The text has a last line without its line end ("\n" or "\r").
bool EndsInsideALine(std::string_view text);

// Where a text stops: its last line and what that line gives (a text that ends with its
// line end stops inside no line: key, name and the flags stay empty). A comment (";" first)
// gives neither key nor name.
struct TextEnd {
    size_t line = 0;          // from 1, lines counted as the profile reader counts them
    std::string section;      // the section the line lies in; "" before the first header
    std::string key;          // the key the line gives a value to; "" for a line without "="
    bool insideExpression = false;  // the value, read as an expression, leaves a bracket open
                                    // or ends in an operator or ","
    std::string name;         // a line without "=": a list's entry, or a key cut before its "="
    bool insideHeader = false;  // the line opens a section header and stops before its "]"
};
TextEnd EndOfText(std::string_view text);

// "it ends inside line N ([Section] Key)" (the name in place of the key on a line without
// "="), with ", in the middle of an expression" when it stops inside one and ", inside a
// section header" when it stops inside a header.
std::string DescribeEndOfText(const TextEnd& end);

// "KIND PATH is incomplete (is the file cut short?):" followed by one line "- ..." for each
// of the first few things missing and "- and N more" for the rest.
std::string IncompleteFileText(std::string_view kind, const std::string& path, const std::vector<std::string>& missing);
