#pragma once
// A fresh folder under the system's temporary folder, removed with its contents when the
// object goes out of scope.

#include <string>
#include <string_view>

class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Path() const { return path_; }
    // Path of a file inside the folder ("a/b.txt" creates the folder "a").
    std::string File(std::string_view relative) const;
    // Writes bytes exactly as given and returns the file's path.
    std::string Write(std::string_view relative, std::string_view contents) const;
    std::string Read(std::string_view relative) const;
    void MakeFolder(std::string_view relative) const;

private:
    std::string path_;
};
