/*
 * Turns the platform's display list into the adapter table and picks the starting choices in it.
 * For each display EnumerateDevices gathers distinct modes, sorts them, asks the application which
 * vertex processing it accepts for each 32-bit format, and keeps the modes whose format got an
 * answer. A behaviour of 0 means refusal throughout, so the chosen behaviour doubles as the accept
 * flag. Sorting has to come before the scan for the starting mode, which depends on list
 * positions.
 */
#include "app/framework/device_table.h"

#include <algorithm>
#include <cctype>
#include <string>

// A 24-bit mode gets FormatR8G8B8, which Is32Bit leaves out, so such modes never reach the table.
DisplayFormat FormatOf(const DisplayMode& mode) {
    switch (mode.bitsPerPixel) {
        case 32: return mode.alpha ? FormatA8R8G8B8 : FormatX8R8G8B8;
        case 24: return FormatR8G8B8;
        case 16: return mode.alpha ? FormatA1R5G5B5 : FormatR5G6B5;
        default: return FormatUnknown;
    }
}

int FormatBits(int format) {
    return format == FormatX8R8G8B8 || format == FormatA8R8G8B8 || format == FormatR8G8B8 ? 32 : 16;
}

// A strict ordering, as the sort requires: equal modes compare false both ways. FormatX8R8G8B8
// (22) comes before FormatA8R8G8B8 (21).
bool CompareDisplayModes(const DeviceMode& a, const DeviceMode& b) {
    if (a.format != b.format) return a.format > b.format;
    if (a.width != b.width) return a.width < b.width;
    return a.height < b.height;
}

namespace {

bool Is32Bit(int format) { return format == FormatX8R8G8B8 || format == FormatA8R8G8B8; }

bool Is16Bit(int format) { return format == FormatR5G6B5 || format == FormatX1R5G5B5 || format == FormatA1R5G5B5; }

// The behaviour the device would be made with for a format, or 0 when the application
// refuses every kind of vertex processing.
uint32_t ChooseBehavior(const DeviceCapabilities& caps, const DeviceAcceptance& accept, int format) {
    // An empty accept function refuses nothing, so the first behaviour tried is taken. Hardware is
    // tried before mixed and mixed before software; without hardware transform only software is
    // tried.
    auto accepted = [&](uint32_t behavior) { return !accept || !Failed(accept(caps, behavior, format)); };
    if (caps.hardwareTransformAndLighting) {
        if (accepted(kHardwareVertexProcessing)) return kHardwareVertexProcessing;
        if (accepted(kMixedVertexProcessing)) return kMixedVertexProcessing;
    }
    if (accepted(kSoftwareVertexProcessing)) return kSoftwareVertexProcessing;
    return 0;
}

}  // namespace

FrameworkStatus EnumerateDevices(const std::vector<DisplayInfo>& displays, const DeviceCapabilities& capabilities,
                                 const DeviceAcceptance& accept, AdapterTable& table) {
    table = AdapterTable();
    // The limit counts adapters kept, not displays seen, so a display without usable modes takes
    // no slot. displayIndex records the platform's position because the two can drift apart.
    for (size_t index = 0; index < displays.size() && table.adapters.size() < kMaxAdapters; ++index) {
        const DisplayInfo& display = displays[index];
        Adapter adapter;
        adapter.description = display.name;
        adapter.displayIndex = static_cast<int>(index);
        adapter.desktopMode = display.desktop;

        // Formats, the desktop's first, and the distinct modes of at least 640 x 400.
        std::vector<int> formats {FormatOf(display.desktop)};
        std::vector<DeviceMode> collected;
        std::vector<DisplayMode> candidates {display.desktop};
        candidates.insert(candidates.end(), display.modes.begin(), display.modes.end());
        // The desktop comes first, so its own entry wins over a listed mode of the same width,
        // height and format; the first one met is the one kept in platformMode.
        for (const DisplayMode& mode : candidates) {
            if (mode.width < 640 || mode.height < 400) continue;
            int format = FormatOf(mode);
            bool known = std::any_of(collected.begin(), collected.end(), [&](const DeviceMode& m) {
                return m.width == mode.width && m.height == mode.height && m.format == format;
            });
            if (known) continue;
            if (collected.size() >= kMaxCollectedModes) break;
            if (std::find(formats.begin(), formats.end(), format) == formats.end()) {
                if (formats.size() >= kMaxCollectedFormats) continue;
                formats.push_back(format);
            }
            DeviceMode entry;
            entry.width = mode.width;
            entry.height = mode.height;
            entry.format = format;
            entry.platformMode = mode;
            collected.push_back(entry);
        }
        std::stable_sort(collected.begin(), collected.end(), CompareDisplayModes);

        // Only 32-bit formats, and only those the application accepts.
        std::vector<std::pair<int, uint32_t>> accepted;
        // The desktop's format is tested even if its mode was too small to collect, because the
        // windowed check below needs the answer.
        for (int format : formats) {
            if (!Is32Bit(format)) continue;
            if (uint32_t behavior = ChooseBehavior(capabilities, accept, format)) accepted.emplace_back(format, behavior);
        }
        auto behaviorOf = [&](int format) -> uint32_t {
            for (const auto& [f, behavior] : accepted)
                if (f == format) return behavior;
            return 0;
        };

        for (const DeviceMode& mode : collected) {
            uint32_t behavior = behaviorOf(mode.format);
            if (!behavior || adapter.modes.size() >= kMaxDeviceModes) continue;
            DeviceMode entry = mode;
            entry.behavior = behavior;
            adapter.modes.push_back(entry);
        }
        // Every 640 x 480 mode becomes current in turn; a 16-bit one ends the scan.
        for (size_t m = 0; m < adapter.modes.size(); ++m) {
            if (adapter.modes[m].width == 640 && adapter.modes[m].height == 480) {
                // With 640 x 480 in both 32-bit formats, the sort puts 22 before 21, so the later
                // one, FormatA8R8G8B8, ends up current. Without that size currentMode stays 0, the
                // first sorted mode.
                adapter.currentMode = m;
                if (Is16Bit(adapter.modes[m].format)) break;
            }
        }
        if (behaviorOf(FormatOf(display.desktop)) != 0) {
            adapter.canRenderWindowed = true;
            adapter.windowed = true;
        }
        adapter.multisampleType = DefaultMultisampleType(capabilities.maxSamples, capabilities.softwareRenderer);
        if (!adapter.modes.empty()) table.adapters.push_back(std::move(adapter));
    }
    if (table.adapters.empty()) return kNoCompatibleDevices;
    for (size_t a = 0; a < table.adapters.size(); ++a) {
        if (table.adapters[a].windowed) {
            table.current = a;
            return 0;
        }
    }
    // The table is still filled here, with current left at 0.
    return kNoWindowableDevices;
}

int DefaultMultisampleType(int maxSamples, bool softwareRenderer) {
    if (softwareRenderer) return 0;
    // A limit of 8 gives 4, and a limit of 3 gives 2.
    if (maxSamples >= 4) return 4;
    return maxSamples >= 2 ? 2 : 0;
}

bool IsSoftwareRenderer(std::string_view renderer) {
    std::string lower(renderer);
    // The cast matters: std::tolower is undefined for negative values other than EOF, and a plain
    // char can be negative.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (std::string_view name : {"llvmpipe", "softpipe", "swrast", "software rasterizer"})
        if (lower.find(name) != std::string::npos) return true;
    return false;
}
