#pragma once
// The program's 8-bit text is Windows-1252 (data files, names typed by players, network
// strings). The UI toolkit and the terminal speak UTF-8; some protocols carry UTF-16.

#include <string>
#include <string_view>

std::string Cp1252ToUtf8(std::string_view text);
// Characters that Windows-1252 cannot hold become "?"; malformed UTF-8 bytes as well.
std::string Utf8ToCp1252(std::string_view text);

// Convert a NUL-terminated source into at most limit - 1 characters of the destination
// and always terminate it at index limit - 1 or earlier. A limit of -1 means the
// source's length + 1. Nothing happens when a pointer is missing or limit is 0.
void AnsiToWide(char16_t* destination, const char* source, int limit);
void WideToAnsi(char* destination, const char16_t* source, int limit);
void TextToWide(char16_t* destination, const char* source, int limit);
void WideToText(char* destination, const char16_t* source, int limit);
