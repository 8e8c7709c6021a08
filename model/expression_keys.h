#pragma once
// The keys of a model file that its reader evaluates as expressions, by the kind of section
// that holds them. Only such a key's value can stop inside an expression: the other keys
// hold names, texts, web addresses and plain numbers, which may end in any character.

#include <string_view>

// `kind` is "Main" for [Main], or the list that names the section ("Masses", "Views",
// "3DObjects", ...). Names are compared as the profile reader compares them (case-insensitive).
// A key this table does not know is taken for no expression, so a key missed here can only
// leave a cut unsaid, never call a whole file cut short.
bool IsExpressionKey(std::string_view kind, std::string_view key);
