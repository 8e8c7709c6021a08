#pragma once
// Program text (Windows-1252) at the user interface's boundary, which speaks UTF-8. Text
// that comes from files or the network is only ever shown unformatted.

#include <cstddef>
#include <string>
#include <string_view>

// A widget label or window title made from program text: UTF-8, with every "##" broken
// up so that no part of the text is taken for an identifier and hidden.
std::string UiLabel(std::string_view text);

// Shows program text as it stands (never read as a format).
void TextProgram(std::string_view text);

// A one-line text field over program text of at most maxChars characters; only characters
// that the program's code page holds can be typed. True when the value changed.
bool InputProgramText(const char* id, std::string& value, size_t maxChars, bool password = false);
