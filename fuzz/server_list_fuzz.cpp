// The server's session list: whatever the bytes, the lines are bounded, hold no line ends
// or NUL bytes, and a list written from them reads back the same (a CR inside a line is
// written as a blank).

#include "servercfg/server_list_file.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

bool Bounded(const std::string& line) {
    return line.size() <= kServerLineLimit && line.find_first_of(std::string("\n\0", 2)) == std::string::npos;
}

std::string WrittenForm(std::string line) {
    for (char& c : line)
        if (c == '\r') c = ' ';
    return line;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view contents(reinterpret_cast<const char*>(data), size);
    ServerList list = ParseServerList(contents);
    if (list.aircraft.size() > kServerAircraftLimit || !Bounded(list.scenery)) std::abort();
    ServerList expected {WrittenForm(list.scenery), {}};
    for (const std::string& name : list.aircraft) {
        if (!Bounded(name)) std::abort();
        expected.aircraft.push_back(WrittenForm(name));
    }
    if (ParseServerList(FormatServerList(list)) != expected) std::abort();
    return 0;
}
