#pragma once
// The client logs that simulator runs wrote below a folder (their TMPDIR).

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

// Every client log file below folder, read whole.
inline std::string ClientLogs(const std::string& folder) {
    std::string all;
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".log") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        all += text.str();
    }
    return all;
}
