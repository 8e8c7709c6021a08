#pragma once
// Base of every part of a model or scene that a section of a data file describes.
//
// A component knows its data file and its section, and reads list sections: sections
// whose lines are plain names, read as text lines rather than key=value pairs. Derived
// components read their own keys through the INI functions; expression keys become
// MathLine objects held by unique ownership, so a component moved into a list takes its
// expressions along and a component is never copied with shared expressions.

#include <cstdint>
#include <string>
#include <vector>

class BaseComponent {
public:
    BaseComponent() = default;
    BaseComponent(std::string dataFilePath, std::string sectionName)
        : dataFilePath(std::move(dataFilePath)), sectionName(std::move(sectionName)) {}
    virtual ~BaseComponent() = default;

    BaseComponent(const BaseComponent&) = default;
    BaseComponent& operator=(const BaseComponent&) = default;
    BaseComponent(BaseComponent&&) noexcept = default;
    BaseComponent& operator=(BaseComponent&&) noexcept = default;

    // Fills sectionLines from the list section of that name in the data file:
    // - the header's first character is "["; its name is the text after "[" up to the
    //   first blank, tab or line end, less its last character ("[Models] ;x" is
    //   "Models"), compared case-sensitively; only the first such section is read;
    // - body lines lose leading and trailing spaces (tabs stay); empty lines and lines
    //   starting with ";" are skipped; a line starting with "[" ends the section;
    // - lines are read in pieces of at most 1998 characters, each piece a line.
    // False only when the file cannot be opened (then no lines).
    bool ReadSectionLines(const std::string& section);

    int32_t LineCount() const { return static_cast<int32_t>(sectionLines.size()); }

    BaseComponent& AsComponent() { return *this; }

    // Load hook; only the scene overrides it.
    virtual bool Load() { return false; }

    std::string dataFilePath;
    std::string sectionName;
    std::vector<std::string> sectionLines;
};
