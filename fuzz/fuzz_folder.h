#pragma once
// A scratch folder for fuzz targets that need files, made once per process and removed
// with its contents when the run ends.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

inline const std::string& FuzzFolder() {
    struct Folder {
        std::string path;
        Folder() : path("/tmp/volantis-fuzz-XXXXXX") {
            if (!mkdtemp(path.data())) std::abort();
        }
        ~Folder() {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    };
    static const Folder folder;
    return folder.path;
}

inline std::string WriteFuzzFile(std::string_view name, std::string_view bytes) {
    std::string path = FuzzFolder() + "/" + std::string(name);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
}
