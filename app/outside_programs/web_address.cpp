/*
 * Checks text before it goes to the desktop: both tests refuse blanks and control characters
 * first, then look at the scheme or for a question mark.
 */
#include "app/outside_programs/web_address.h"

#include <cctype>

namespace {

bool HasBlankOrControl(std::string_view text) {
    for (char c : text) {
        const unsigned char byte = static_cast<unsigned char>(c);
        // The unsigned cast matters: with a signed char, UTF-8 bytes from 0x80 up would be
        // negative and count as control characters.
        if (byte <= 0x20 || byte == 0x7F) return true;
    }
    return false;
}

// Only text is lowered, so prefix must be given in lower case.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    return true;
}

}  // namespace

bool IsWebAddress(std::string_view address) {
    if (HasBlankOrControl(address)) return false;
    for (std::string_view scheme : {std::string_view("http://"), std::string_view("https://")})
        if (StartsWithNoCase(address, scheme) && address.size() > scheme.size()) return true;
    return false;
}

bool IsSafeMailAddress(std::string_view address) {
    return !HasBlankOrControl(address) && address.find('?') == std::string_view::npos;
}
