/*
 * Makes a uniquely named folder for one object and deletes the whole tree with it. The other
 * methods resolve their relative paths through File, so they share the one root in path_.
 */
#include "tests/support/temp_folder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

TempFolder::TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "volantis-test-XXXXXX").string();
    // mkdtemp writes the chosen name over the six X in place, so pattern holds the real path
    // afterwards.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempFolder::~TempFolder() {
    // With an error code remove_all reports failure without throwing a filesystem error out of the
    // destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string TempFolder::File(std::string_view relative) const { return path_ + "/" + std::string(relative); }

std::string TempFolder::Write(std::string_view relative, std::string_view contents) const {
    std::string path = File(relative);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
    return path;
}

// A file that cannot be opened reads as an empty string.
std::string TempFolder::Read(std::string_view relative) const {
    std::ifstream in(File(relative), std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

void TempFolder::MakeFolder(std::string_view relative) const {
    std::filesystem::create_directories(File(relative));
}
