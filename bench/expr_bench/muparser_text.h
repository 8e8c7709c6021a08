#pragma once
// The muparser text of an expression: the tokens walked left to right as the language does
// (no precedence, an operator's right operand one node, "(" and "," up to their stop), and
// written out fully bracketed: chains bracketed from the left, a leading sign as (0-x), "="
// as "==", "#" as "!=", "!" and the angle built-ins and "if" as callbacks of the bench.
// Only names the corpus uses are known; another name gives an empty text.

#include <string>

std::string ToMuparserText(const std::string& expression);
