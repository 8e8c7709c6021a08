/*
 * Finds or blanks control characters byte by byte, so a text keeps its length: a tab between two
 * words becomes one space.
 */
#include "net/peer_text.h"

#include <algorithm>

bool HasControlCharacters(std::string_view text) {
    return std::any_of(text.begin(), text.end(), IsControlCharacter);
}

void BlankControlCharacters(char* text, size_t length) {
    for (size_t i = 0; i < length; ++i)
        if (IsControlCharacter(text[i])) text[i] = ' ';
}

std::string BlankControlCharacters(std::string_view text) {
    std::string shown(text);
    BlankControlCharacters(shown.data(), shown.size());
    return shown;
}
