#pragma once
// Text that came from another participant (names, chat lines) as this program shows it.
// A control character (a byte below 0x20, or 0x7F) would start a line of its own or move
// the text, so that one pilot's words could pass for another pilot's line; wherever such
// text is shown or logged, each one is a blank.

#include <cstddef>
#include <string>
#include <string_view>

constexpr bool IsControlCharacter(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
}

bool HasControlCharacters(std::string_view text);
// Each control character of the text becomes a blank; every other byte stays.
std::string BlankControlCharacters(std::string_view text);
void BlankControlCharacters(char* text, size_t length);
