/*
 * Checks how the interface port dialog turns a list of ports and a scripted answer into a new port
 * name. Each dialog test sets the global InterfacePortName, builds the dialog, which preselects
 * the matching entry, and then answers it. An accepted choice is written back to the global, which
 * the fixture saves and restores around each test.
 */
#include "app/port_dialog.h"
#include "input/serial_transmitter.h"

#include <gtest/gtest.h>

namespace {

class PortDialogTest : public ::testing::Test {
protected:
    void SetUp() override { saved = InterfacePortName; }
    void TearDown() override { InterfacePortName = saved; }
    std::string saved;
};

// Without a port the field is left out altogether, so OK acts on the entry already selected.
ScriptedAnswer Ok(const char* port = nullptr) {
    ScriptedAnswer answer;
    answer.result = DialogOk;
    if (port) answer.fields.push_back({"port", port});
    return answer;
}

TEST_F(PortDialogTest, ChoicesAreListedSorted) {
    EXPECT_EQ(PortChoices({}), (std::vector<std::string>{"COM1", "COM2", "COM3", "COM4", "Microphone", "none"}));
    // Device paths are sorted in with the fixed names, and '/' comes before any letter.
    EXPECT_EQ(PortChoices({"/dev/ttyUSB0", "/dev/ttyACM1"}).front(), "/dev/ttyACM1");
}

TEST_F(PortDialogTest, CurrentPortIsPreselectedIgnoringCaseAndOkStoresTheListedName) {
    InterfacePortName = "com2";
    PortDialog dialog(PortChoices({}));
    ASSERT_EQ(dialog.Selected(), 1);
    EXPECT_EQ(dialog.Answer(Ok()), DialogOk);
    EXPECT_EQ(InterfacePortName, "COM2");
}

TEST_F(PortDialogTest, CancelAndUnknownNamesLeaveThePortAsItWas) {
    InterfacePortName = "COM9";  // a hand-edited settings file
    PortDialog dialog(PortChoices({}));
    EXPECT_EQ(dialog.Selected(), -1);
    ScriptedAnswer cancel;
    cancel.result = DialogCancel;
    EXPECT_EQ(dialog.Answer(cancel), DialogCancel);
    // COM7 is not in the list, so even an OK is turned into a Cancel.
    EXPECT_EQ(dialog.Answer(Ok("COM7")), DialogCancel);
    EXPECT_EQ(InterfacePortName, "COM9");
    EXPECT_EQ(dialog.Answer(Ok()), DialogOk);  // OK without a selection keeps the port
    EXPECT_EQ(InterfacePortName, "COM9");
}

TEST_F(PortDialogTest, ScriptedChoiceOfAUsbAdapter) {
    InterfacePortName = "none";
    PortDialog dialog(PortChoices({"/dev/ttyUSB0"}));
    EXPECT_EQ(dialog.Answer(Ok("/dev/ttyusb0")), DialogOk);
    EXPECT_EQ(InterfacePortName, "/dev/ttyUSB0");
    EXPECT_EQ(dialog.Answer(Ok("Microphone")), DialogOk);
    EXPECT_EQ(InterfacePortName, "Microphone");
}

}  // namespace
