#pragma once
// Force and coefficient expressions as model files write them: no precedence, so every
// product inside a sum stands in brackets.

#include <vector>

const std::vector<const char*>& BenchmarkCorpus();
