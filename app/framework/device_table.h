#pragma once
// The table of displays ("adapters") and full-screen modes the framework offers: built
// from the platform's display list, keeping the 32-bit modes of at least 640 x 400 that
// the application accepts, sorted by format (larger format code first), then width, then
// height.

#include "app/framework/framework_errors.h"
#include "platform/window/display_modes.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Pixel formats by the codes the framework sorts them with.
enum DisplayFormat : int {
    FormatUnknown = 0,
    FormatR8G8B8 = 20,
    FormatA8R8G8B8 = 21,
    FormatX8R8G8B8 = 22,
    FormatR5G6B5 = 23,
    FormatX1R5G5B5 = 24,
    FormatA1R5G5B5 = 25,
};

DisplayFormat FormatOf(const DisplayMode& mode);
// Bits per pixel as the mode list shows them: 32 for the 8-bit-per-channel formats, else 16.
int FormatBits(int format);

// What the drawing device offers, as the application's acceptance test sees it.
struct DeviceCapabilities {
    bool textureAlpha = true;          // textures with alpha
    bool hardwareTransformAndLighting = true;
    int maxSamples = 0;
    bool softwareRenderer = false;     // the pixels are drawn by the processor
};

// Vertex-processing behaviour the device is created with.
constexpr uint32_t kSoftwareVertexProcessing = 0x20;
constexpr uint32_t kHardwareVertexProcessing = 0x40;
constexpr uint32_t kMixedVertexProcessing = 0x80;
constexpr uint32_t kPureDevice = 0x10;

// The application's acceptance test: 0 accepts, a failure status refuses.
using DeviceAcceptance = std::function<FrameworkStatus(const DeviceCapabilities&, uint32_t behavior, int format)>;

struct DeviceMode {
    int width = 0;
    int height = 0;
    int format = FormatUnknown;
    uint32_t behavior = 0;
    DisplayMode platformMode;  // to set the mode again
};

struct Adapter {
    std::string description;
    int displayIndex = 0;
    DisplayMode desktopMode;
    std::vector<DeviceMode> modes;
    size_t currentMode = 0;
    bool canRenderWindowed = false;
    bool windowed = false;
    int multisampleType = 0;  // 0 none, else samples
};

struct AdapterTable {
    std::vector<Adapter> adapters;
    size_t current = 0;
};

// Table limits: adapters, modes of a device, formats and distinct modes collected while
// one adapter is listed.
constexpr size_t kMaxAdapters = 10;
constexpr size_t kMaxDeviceModes = 150;
constexpr size_t kMaxCollectedFormats = 20;
constexpr size_t kMaxCollectedModes = 100;

// Orders modes: format descending, then width, then height ascending.
bool CompareDisplayModes(const DeviceMode& a, const DeviceMode& b);

// The multisample count a device starts with: 4 where the context offers it, else 2 where
// it offers that, else none. Smooth edges are on by default wherever a graphics card draws
// them; a software renderer starts without, since there every sample costs processor time
// on every pixel of every frame. The device dialog can still turn them on, off or up.
int DefaultMultisampleType(int maxSamples, bool softwareRenderer);

// True for an OpenGL renderer string of a software rasteriser ("llvmpipe", "softpipe",
// "swrast", "Software Rasterizer"), in any case.
bool IsSoftwareRenderer(std::string_view renderer);

// Builds the table. Every display's desktop mode counts as one of its modes. Returns 0, or
// kNoCompatibleDevices when no display keeps a mode, or kNoWindowableDevices when none can
// show a window (its desktop format is refused). The first display that can show a window
// becomes current.
FrameworkStatus EnumerateDevices(const std::vector<DisplayInfo>& displays, const DeviceCapabilities& capabilities,
                                 const DeviceAcceptance& accept, AdapterTable& table);
