#pragma once
// What the program hands to the desktop from data files and settings: web addresses only
// with http or https, and mail addresses that cannot carry anything beside the address.

#include <string_view>

// "http://" or "https://" (any case) followed by at least one character, with no blank or
// control character anywhere.
bool IsWebAddress(std::string_view address);

// No blank or control character, and no "?" (which would add header fields such as an
// attachment to the mail).
bool IsSafeMailAddress(std::string_view address);
