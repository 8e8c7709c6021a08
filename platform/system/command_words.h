#pragma once
// A command line as written in a setting, taken apart into an argument vector the way a
// POSIX shell takes apart plain words and quotes: blanks (spaces and tabs) separate words;
// text within single quotes is taken as it stands; within double quotes a backslash keeps
// a following '"' or '\'; outside quotes a backslash keeps the next character. Nothing else
// is interpreted (no variables, patterns or redirections). Adjacent quoted and plain parts
// make one word; "" makes an empty word.

#include <string>
#include <string_view>
#include <vector>

// False with the reason when a quote is not closed or the line ends in a lone backslash.
bool SplitCommandWords(std::string_view line, std::vector<std::string>& words, std::string& error);
