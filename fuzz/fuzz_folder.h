#pragma once
// A scratch folder for fuzz targets that need files, made once per process.

#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

inline const std::string& FuzzFolder() {
    static const std::string folder = [] {
        std::string pattern = "/tmp/volantis-fuzz-XXXXXX";
        if (!mkdtemp(pattern.data())) std::abort();
        return pattern;
    }();
    return folder;
}

inline std::string WriteFuzzFile(std::string_view name, std::string_view bytes) {
    std::string path = FuzzFolder() + "/" + std::string(name);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
}
