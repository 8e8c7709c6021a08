#include "tools/makedata/samples.h"

void WriteSampleData(const std::string&) {}
