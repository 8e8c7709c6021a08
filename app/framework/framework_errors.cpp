/*
 * Maps status codes to fixed English texts and adds a closing note that depends on how the failure
 * is shown. FrameworkErrorMessage takes its base from FrameworkErrorText, so a new code needs only
 * a case there. Both work from their arguments alone and keep no state.
 */
#include "app/framework/framework_errors.h"

std::string FrameworkErrorText(FrameworkStatus code) {
    // Failures are negative as int32_t, so the code is turned back to unsigned to match the case
    // values; as a signed switch these labels would not compile. 0x82000001, for example, is
    // -2113929215 as a status.
    switch (static_cast<uint32_t>(code)) {
        case 0x82000001u:
            return "Could not initialize Direct3D. You may\nwant to check that the latest version of\nDirectX is "
                   "correctly installed on your\nsystem.  Also make sure that this program\nwas compiled with header "
                   "files that match\nthe installed DirectX DLLs.";
        case 0x82000003u: return "Could not find any compatible Direct3D\ndevices.";
        case 0x82000004u:
            return "This sample cannot run in a desktop\nwindow with the current display settings.\nPlease change your "
                   "desktop settings to a\n16- or 32-bit display mode and re-run this\nsample.";
        case 0x82000005u: return "No hardware-accelerated Direct3D devices\nwere found.";
        case 0x82000006u:
            return "This sample requires functionality that is\nnot available on your Direct3D hardware\naccelerator.";
        case 0x82000007u:
            return "Your Direct3D hardware accelerator cannot\nrender into a window.\nPress F2 while the app is running "
                   "to see a\nlist of available devices and modes.";
        case 0x82000008u:
            return "Your Direct3D hardware accelerator cannot\nrender into a window with the current\ndesktop display "
                   "settings.\nPress F2 while the app is running to see a\nlist of available devices and modes.";
        case 0x82000009u:
            return "This sample requires functionality that is\nnot available on your Direct3D hardware\naccelerator "
                   "with the current desktop display\nsettings.\nPress F2 while the app is running to see a\nlist of "
                   "available devices and modes.";
        case 0x8200000Au:
            return "A D3D object has a non-zero reference\ncount (meaning things were not properly\ncleaned up).";
        case 0x8200000Bu: return "Could not load required media.";
        case 0x8200000Cu: return "Could not reset the Direct3D device.";
        case 0x8007000Eu: return "Not enough memory.";
        case 0x8876017Cu: return "Not enough video memory.";
        // Codes without a text of their own end here, kFail (0x80004005) among them. So would 0,
        // since success is not singled out.
        default: return "Generic application error. Enable\ndebug output for detailed information.";
    }
}

std::string FrameworkErrorMessage(FrameworkStatus code, int mode) {
    std::string text = FrameworkErrorText(code);
    // ErrorWarning, or any other value, leaves the text as it is.
    if (mode == ErrorMustExit) {
        text += "\n\nThis sample will now exit.";
    } else if (mode == ErrorSwitchedToRef) {
        text += "\n\nSwitching to the reference rasterizer,\na software device that implements the entire\nDirect3D "
                "feature set, but runs very slowly.";
    }
    // The message is composed in a buffer of 512 characters.
    if (text.size() > 511) text.resize(511);
    return text;
}
