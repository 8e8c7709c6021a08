#pragma once
// Status codes of the application framework and the texts it shows for them. A status is
// 0 for success and negative (the high bit set) for a failure.

#include "platform/system/status.h"

#include <cstdint>
#include <string>

using FrameworkStatus = int32_t;

constexpr FrameworkStatus StatusOf(uint32_t code) { return static_cast<FrameworkStatus>(code); }

constexpr FrameworkStatus kNoDirect3D = StatusOf(0x82000001u);
constexpr FrameworkStatus kNoCompatibleDevices = StatusOf(0x82000003u);
constexpr FrameworkStatus kNoWindowableDevices = StatusOf(0x82000004u);
constexpr FrameworkStatus kNoHardwareDevice = StatusOf(0x82000005u);
constexpr FrameworkStatus kHalNotCompatible = StatusOf(0x82000006u);
constexpr FrameworkStatus kNoWindowedHal = StatusOf(0x82000007u);
constexpr FrameworkStatus kNoDesktopHal = StatusOf(0x82000008u);
constexpr FrameworkStatus kNoHalThisMode = StatusOf(0x82000009u);
constexpr FrameworkStatus kNonZeroRefCount = StatusOf(0x8200000Au);
constexpr FrameworkStatus kMediaNotFound = StatusOf(0x8200000Bu);
constexpr FrameworkStatus kResizeFailed = StatusOf(0x8200000Cu);
constexpr FrameworkStatus kOutOfMemory = StatusOf(0x8007000Eu);
constexpr FrameworkStatus kOutOfVideoMemory = StatusOf(0x8876017Cu);
constexpr FrameworkStatus kFail = StatusOf(0x80004005u);


// How ShowError presents a failure.
enum ShowErrorMode : int {
    ErrorWarning = 0,          // the message alone
    ErrorMustExit = 1,         // the program ends after the message
    ErrorSwitchedToRef = 2,    // the reference device is used from now on
};

// The message of a status code (the generic message for codes without their own).
std::string FrameworkErrorText(FrameworkStatus code);
// The whole text ShowError shows for a code in a mode.
std::string FrameworkErrorMessage(FrameworkStatus code, int mode);
