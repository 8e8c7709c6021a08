/*
 * Holds one shared configuration path and reads or writes the title of whichever file it is given,
 * cut to 255 bytes when written.
 */
#include "input/interface_config.h"

#include "platform/system/ini.h"

std::string InterfaceConfigPath;

namespace {

constexpr size_t kShortTitleLimit = 255;

}  // namespace

std::string ReadInterfaceShortTitle(std::string_view path) {
    return ReadProfileString(path, "Main", "ShortTitle", "*NoTitle*");
}

bool WriteInterfaceShortTitle(std::string_view path, std::string_view title) {
    return WriteProfileString(path, "Main", "ShortTitle", title.substr(0, kShortTitleLimit));
}
