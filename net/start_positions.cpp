/*
 * Builds the table of start positions by reading three coordinates per slot from a profile file,
 * each with a computed default. ReadStartPositions names the section and gets the defaults from
 * DefaultStartPosition; ReadCoordinate passes the default on as text and parses what comes back.
 */
#include "net/start_positions.h"

#include "platform/system/ini.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

std::string FixedText(float value) {
    char text[64];
    auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 6);
    return std::string(text, result.ptr);
}

float ReadCoordinate(std::string_view file, const std::string& section, const char* key, float fallback) {
    std::string text = ReadProfileString(file, section, key, FixedText(fallback));
    if (text.size() > 63) text.resize(63);
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    while (begin < end && (*begin == ' ' || *begin == '\t')) ++begin;
    // std::from_chars takes a minus sign but no plus, so "+5" would otherwise read as 0.
    if (begin < end && *begin == '+') ++begin;
    double value = 0.0;
    auto result = std::from_chars(begin, end, value);
    if (result.ec == std::errc::result_out_of_range) return fallback;
    if (result.ec != std::errc()) return 0.0f;
    // A value such as 1e300 fits a double but is infinite as a float, and so takes the fallback.
    const float narrowed = static_cast<float>(value);
    return std::isfinite(narrowed) ? narrowed : fallback;
}

}  // namespace

Vector3 DefaultStartPosition(int slot) {
    // Slots 1 and 2 share k = 1 and stand at x = 3 and x = -3, both at z = -3; slot 0 stands at
    // the origin's x and z.
    const int k = (slot + 1) >> 1;
    const float x = static_cast<float>((slot & 1) ? 3 * k : -3 * k);
    return {x, 0.2f, static_cast<float>(-3 * k)};
}

std::array<Vector3, kStartPositionSlots> ReadStartPositions(std::string_view file) {
    std::array<Vector3, kStartPositionSlots> positions {};
    for (int slot = 0; slot < kStartPositionSlots; ++slot) {
        char section[32];
        std::snprintf(section, sizeof section, "StartPosition%02i", slot);
        const Vector3 fallback = DefaultStartPosition(slot);
        positions[slot].x = ReadCoordinate(file, section, "Xpos", fallback.x);
        positions[slot].y = ReadCoordinate(file, section, "Ypos", fallback.y);
        positions[slot].z = ReadCoordinate(file, section, "Zpos", fallback.z);
    }
    return positions;
}
