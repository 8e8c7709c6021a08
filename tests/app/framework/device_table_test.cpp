/*
 * Checks how a hand-made list of displays becomes a table of adapters with sorted modes, and how
 * framework statuses become texts. Each enumeration test passes displays, the capabilities of the
 * graphics context, an optional callback and a table to EnumerateDevices, then compares the
 * returned status and the filled table. The small builders Mode and Display make the input, and
 * Labels turns the result into strings that can be compared in one step. The last tests look at
 * the error texts and at the sample counts offered for a context.
 */
#include "app/framework/device_table.h"
#include "app/framework/framework_errors.h"
#include "app/framework/select_device_dialog.h"

#include <gtest/gtest.h>

namespace {

// The defaults give a mode that is accepted once it is large enough, so a test names just what it
// varies. Mode(0, 0, 0) gives an empty entry with neither size nor depth.
DisplayMode Mode(int width, int height, int bits = 32, bool alpha = false, int refresh = 60) {
    DisplayMode mode;
    mode.width = width;
    mode.height = height;
    mode.bitsPerPixel = bits;
    mode.alpha = alpha;
    mode.refreshRate = refresh;
    return mode;
}

// Takes the modes by value and moves them into the result, so a caller can pass a braced list or a
// vector that it keeps.
DisplayInfo Display(const char* name, DisplayMode desktop, std::vector<DisplayMode> modes) {
    return DisplayInfo {name, desktop, std::move(modes)};
}

// Keeps the table's order, so one comparison checks both which modes stayed and how they are
// sorted. ModeLabel reads the same for both 32-bit formats, hence the added "a": 640 x 480 with
// alpha becomes "640 x 480 x 32a".
std::vector<std::string> Labels(const Adapter& adapter) {
    std::vector<std::string> labels;
    for (const DeviceMode& mode : adapter.modes)
        labels.push_back(ModeLabel(mode) + (mode.format == FormatA8R8G8B8 ? "a" : ""));
    return labels;
}

// Thirteen modes go in and six stay. The list has neighbours on both sides of each limit: 640 x
// 400 stays, while 639 x 480 and 640 x 399 go. The 50 Hz entry is dropped as a duplicate, because
// the refresh rate does not make a mode distinct.
TEST(DeviceTable, KeepsDistinct32BitModesOfAtLeast640x400Sorted) {
    std::vector<DisplayInfo> displays {Display(
        "Monitor", Mode(1024, 768),
        {Mode(1920, 1080, 32, false, 60), Mode(1920, 1080, 32, false, 50), Mode(1024, 768), Mode(800, 600),
         Mode(640, 480, 32, true), Mode(640, 480), Mode(640, 400), Mode(639, 480), Mode(640, 399), Mode(320, 200),
         Mode(800, 600, 16), Mode(800, 600, 24), Mode(0, 0, 0)})};
    AdapterTable table;
    ASSERT_EQ(EnumerateDevices(displays, DeviceCapabilities {}, nullptr, table), 0);
    // Asserted rather than expected, since adapters[0] is read next and would lie outside an empty
    // table.
    ASSERT_EQ(table.adapters.size(), 1u);
    const Adapter& adapter = table.adapters[0];
    // Larger format codes first (X8R8G8B8 before A8R8G8B8), then width, then height.
    EXPECT_EQ(Labels(adapter), (std::vector<std::string> {"640 x 400 x 32", "640 x 480 x 32", "800 x 600 x 32",
                                                          "1024 x 768 x 32", "1920 x 1080 x 32", "640 x 480 x 32a"}));
    // The first of several refresh rates stays.
    EXPECT_EQ(adapter.modes[4].platformMode.refreshRate, 60);
    // Every 640 x 480 mode becomes current in turn; without a 16-bit one the last stays.
    EXPECT_EQ(adapter.currentMode, 5u);
    // Follows from the 32-bit desktop; the 16-bit desktop in FailuresWhenNothingCanBeShown gives
    // false.
    EXPECT_TRUE(adapter.canRenderWindowed);
    EXPECT_TRUE(adapter.windowed);
    EXPECT_EQ(adapter.multisampleType, 0);  // the context offers no multisampling
    // A null callback refuses nothing, so the first kind of vertex processing in the order of
    // asking is kept.
    EXPECT_EQ(adapter.modes[0].behavior, kHardwareVertexProcessing);
    EXPECT_EQ(adapter.description, "Monitor");
}

// Every device of a graphics card starts multisampled where the context offers it: 4
// samples, or 2 where that is the most there is, else none. A software renderer starts
// without, whatever it offers.
TEST(DeviceTable, DevicesStartMultisampledWhereAGraphicsCardOffersIt) {
    const struct {
        int maxSamples;
        bool software;
        int expected;
    } cases[] = {{0, false, 0}, {1, false, 0}, {2, false, 2}, {3, false, 2}, {4, false, 4}, {8, false, 4},
                 {16, false, 4}, {0, true, 0},  {2, true, 0},  {4, true, 0},  {16, true, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.maxSamples << (c.software ? " software" : " hardware"));
        // The rule is checked alone first and then through the enumeration, so a failure shows
        // which of the two differs. A largest count of 3 comes down to 2, and 1 counts as none.
        EXPECT_EQ(DefaultMultisampleType(c.maxSamples, c.software), c.expected);
        DeviceCapabilities capabilities;
        capabilities.maxSamples = c.maxSamples;
        capabilities.softwareRenderer = c.software;
        AdapterTable table;
        // The second display lists no modes and gets in through its desktop mode. The two adapters
        // show that the count is set on more than the first one.
        ASSERT_EQ(EnumerateDevices({Display("0", Mode(1024, 768), {Mode(640, 480)}), Display("1", Mode(800, 600), {})},
                                   capabilities, nullptr, table),
                  0);
        ASSERT_EQ(table.adapters.size(), 2u);
        for (const Adapter& adapter : table.adapters) EXPECT_EQ(adapter.multisampleType, c.expected);
    }
}

TEST(DeviceTable, SoftwareRasterisersAreKnownByTheirRendererString) {
    // The AMD row contains "LLVM" and is still hardware, so that word alone must not decide.
    // "LLVMPIPE" shows that upper and lower case are treated alike.
    const struct {
        const char* renderer;
        bool software;
    } cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Mesa DRI swrast", true},
        {"Software Rasterizer", true},
        {"LLVMPIPE", true},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0)", false},
        {"NVIDIA GeForce GTX 1060/PCIe/SSE2", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsSoftwareRenderer(c.renderer), c.software) << c.renderer;
}

TEST(DeviceTable, TheDesktopModeCountsWhenTheListIsEmpty) {
    // The headless driver lists no modes of its own.
    AdapterTable table;
    // The 0 x 0 entry is dropped, which leaves the desktop's 1024 x 768 as the one mode, at index
    // 0.
    ASSERT_EQ(EnumerateDevices({Display("0", Mode(1024, 768), {Mode(0, 0, 0)})}, {}, nullptr, table), 0);
    EXPECT_EQ(Labels(table.adapters[0]), (std::vector<std::string> {"1024 x 768 x 32"}));
    EXPECT_EQ(table.adapters[0].currentMode, 0u);
}

// The desktop mode counts like a listed one, so the first case needs a small desktop too: 600 x
// 400 fails on its width alone. One table serves all the calls, so what a call leaves in it must
// not affect the next status.
TEST(DeviceTable, FailuresWhenNothingCanBeShown) {
    AdapterTable table;
    // Only small modes: no display counts.
    EXPECT_EQ(EnumerateDevices({Display("small", Mode(600, 400), {Mode(320, 240), Mode(639, 479)})}, {}, nullptr, table),
              kNoCompatibleDevices);
    EXPECT_TRUE(table.adapters.empty());
    EXPECT_EQ(EnumerateDevices({}, {}, nullptr, table), kNoCompatibleDevices);
    // A 16-bit desktop: full-screen modes exist, but no window.
    EXPECT_EQ(EnumerateDevices({Display("16", Mode(1024, 768, 16), {Mode(800, 600)})}, {}, nullptr, table),
              kNoWindowableDevices);
    // Unlike kNoCompatibleDevices, this status leaves the adapter in the table, with its
    // full-screen mode still listed.
    ASSERT_EQ(table.adapters.size(), 1u);
    EXPECT_FALSE(table.adapters[0].canRenderWindowed);
    // The application refuses everything.
    auto refuse = [](const DeviceCapabilities&, uint32_t, int) { return kFail; };
    // The desktop mode would pass by itself. Refused for each kind of vertex processing, it drops
    // out and takes its display with it.
    EXPECT_EQ(EnumerateDevices({Display("m", Mode(1024, 768), {})}, {}, refuse, table), kNoCompatibleDevices);
}

TEST(DeviceTable, AsksTheApplicationForEachVertexProcessingInTurn) {
    std::vector<uint32_t> asked;
    // Returns 0 to accept and a failure status to refuse. Accepting just the software kind makes
    // the enumeration go through the two kinds before it; the checks inside run on each call.
    auto softwareOnly = [&asked](const DeviceCapabilities& caps, uint32_t behavior, int format) {
        asked.push_back(behavior);
        EXPECT_EQ(format, FormatX8R8G8B8);
        EXPECT_TRUE(caps.textureAlpha);
        return behavior == kSoftwareVertexProcessing ? 0 : kFail;
    };
    AdapterTable table;
    ASSERT_EQ(EnumerateDevices({Display("m", Mode(1024, 768), {})}, {}, softwareOnly, table), 0);
    // One mode gives three calls, one for each kind, and the mode stores the kind that was
    // accepted.
    EXPECT_EQ(asked, (std::vector<uint32_t> {kHardwareVertexProcessing, kMixedVertexProcessing, kSoftwareVertexProcessing}));
    EXPECT_EQ(table.adapters[0].modes[0].behavior, kSoftwareVertexProcessing);
}

TEST(DeviceTable, TheFirstDisplayThatShowsAWindowIsCurrentAndTablesStayBounded) {
    std::vector<DisplayMode> many;
    // The widths run from 640 to 939, so the 300 modes all differ and are all large enough. The
    // limit on the table is what shortens the list, not the removal of duplicates.
    for (int i = 0; i < 300; ++i) many.push_back(Mode(640 + i, 480 + (i % 7)));
    std::vector<DisplayInfo> displays;
    // This display has a full-screen mode but a 16-bit desktop, so the current adapter moves on to
    // index 1.
    displays.push_back(Display("16-bit", Mode(1024, 768, 16), {Mode(800, 600)}));
    displays.push_back(Display("many", Mode(1024, 768), many));
    // Fourteen displays in all. The table ends at kMaxAdapters and the status is still 0.
    for (int i = 0; i < 12; ++i) displays.push_back(Display("more", Mode(1024, 768), {}));
    AdapterTable table;
    ASSERT_EQ(EnumerateDevices(displays, {}, nullptr, table), 0);
    EXPECT_EQ(table.adapters.size(), kMaxAdapters);
    EXPECT_EQ(table.current, 1u);
    EXPECT_EQ(table.adapters[1].displayIndex, 1);
    EXPECT_LE(table.adapters[1].modes.size(), kMaxCollectedModes);
    EXPECT_EQ(table.adapters[1].modes.size(), kMaxCollectedModes);
}

TEST(FrameworkErrors, TextsAndModes) {
    EXPECT_EQ(FrameworkErrorText(kNoCompatibleDevices), "Could not find any compatible Direct3D\ndevices.");
    EXPECT_EQ(FrameworkErrorText(kResizeFailed), "Could not reset the Direct3D device.");
    EXPECT_EQ(FrameworkErrorText(kOutOfVideoMemory), "Not enough video memory.");
    EXPECT_EQ(FrameworkErrorText(kOutOfMemory), "Not enough memory.");
    EXPECT_EQ(FrameworkErrorText(kNonZeroRefCount),
              "A D3D object has a non-zero reference\ncount (meaning things were not properly\ncleaned up).");
    EXPECT_EQ(FrameworkErrorText(kFail), "Generic application error. Enable\ndebug output for detailed information.");
    // A code with no text of its own gets the generic text.
    EXPECT_EQ(FrameworkErrorText(StatusOf(0x82000002u)), FrameworkErrorText(kFail));
    EXPECT_EQ(FrameworkErrorText(kNoWindowableDevices),
              "This sample cannot run in a desktop\nwindow with the current display settings.\nPlease change your "
              "desktop settings to a\n16- or 32-bit display mode and re-run this\nsample.");
    // The second argument chooses what follows the error text after an empty line: a notice that
    // the program exits, a notice about the reference rasterizer, or nothing for a plain warning.
    EXPECT_EQ(FrameworkErrorMessage(kMediaNotFound, ErrorMustExit),
              "Could not load required media.\n\nThis sample will now exit.");
    EXPECT_EQ(FrameworkErrorMessage(kNoDesktopHal, ErrorSwitchedToRef),
              "Your Direct3D hardware accelerator cannot\nrender into a window with the current\ndesktop display "
              "settings.\nPress F2 while the app is running to see a\nlist of available devices and modes.\n\n"
              "Switching to the reference rasterizer,\na software device that implements the entire\nDirect3D feature "
              "set, but runs very slowly.");
    EXPECT_EQ(FrameworkErrorMessage(kMediaNotFound, ErrorWarning), "Could not load required media.");
    EXPECT_TRUE(Failed(kNoDirect3D));
    EXPECT_FALSE(Failed(0));
}

// The choices are 0 and then each count from 2 up to the largest; 1 is left out. For 32 there are
// sixteen entries, as many as 0 and 2 to 16 make.
TEST(SelectDevice, OffersMultisampleCountsUpToTheContextsLargest) {
    EXPECT_EQ(MultisampleChoices(0), (std::vector<int> {0}));
    EXPECT_EQ(MultisampleChoices(4), (std::vector<int> {0, 2, 3, 4}));
    EXPECT_EQ(MultisampleChoices(32).size(), 16u);
}

}  // namespace
