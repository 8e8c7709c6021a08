// The views on other players on their own: the players submenu built from the client's
// slots by owner tag, the selection with its steps, and the extrapolated point the camera
// looks at.

#include "app/players/ghost_view.h"
#include "expr/participant_slot.h"
#include "net/protocol.h"
#include "net/volantis_client.h"
#include "platform/ui/menu_model.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The Skyfair submenu as the program has it: three commands and the scene list's separator.
Menu SkyfairMenu() {
    Menu menu;
    Menu& skyfair = menu.AppendSubmenu("&Skyfair");
    skyfair.AppendCommand(40116, "&Chat");
    skyfair.AppendCommand(40032, "Next View");
    skyfair.AppendCommand(40103, "&Look at My Model");
    skyfair.Append(MenuItem::Separator(41000, 41000));
    return menu;
}

class GhostViewTest : public ::testing::Test {
protected:
    void Relay(const Packet& packet) { client.PacketReceived(0, packet.data(), packet.size()); }
    void Flies(uint16_t who, const std::string& name) {
        Relay(EncodeJoin(NetPacketType::RelayedMessage, who, name));
        Relay(EncodeModelChoice(NetPacketType::RelayedMessage, who, 0));
    }
    std::vector<std::string> Captions() {
        std::vector<std::string> captions;
        for (const MenuItem& item : menu.SubmenuAt(0)->Items()) captions.push_back(item.caption + "=" + std::to_string(item.id));
        return captions;
    }

    Menu menu = SkyfairMenu();
    VolantisClient client;
    GhostView view{&client, menu, 0, 4, kPlayersFirstCommandId, nullptr};
};

TEST_F(GhostViewTest, RebuildListsFlyingParticipantsInSlotOrderAndLeavesOtherItems) {
    // Nobody flies: nothing listed, stepping stays at none.
    EXPECT_EQ(view.RebuildPlayerMenu(), -1);
    view.SelectNext();
    EXPECT_FALSE(view.HasSelection());
    EXPECT_EQ(view.CurrentIndex(), -1);

    Flies(0x23, "cid");
    Flies(0x01, "ann");
    Relay(EncodeJoin(NetPacketType::RelayedMessage, 0x02, "watcher"));  // joined, flies nothing
    // Positions without an aircraft choice do not list a participant either.
    const Packet position = EncodePosition(NetPacketType::GameMessage, kAllParticipants, PositionData {});
    Relay(RelayedFrom(position.data(), position.size(), 0x02));
    Flies(0x05, "eve");
    // A scene list item added at the players' first position.
    menu.SubmenuAt(0)->InsertAt(4, MenuItem::Command(41001, "Lake", 41000));
    EXPECT_EQ(view.RebuildPlayerMenu(), 2);
    EXPECT_EQ(Captions(), (std::vector<std::string>{"&Chat=40116", "Next View=40032", "&Look at My Model=40103", "=41000",
                                                    "ann=44000", "cid=44001", "eve=44002", "Lake=41001"}));
    // Again: the same items, not twice, and the scene item stays.
    EXPECT_EQ(view.RebuildPlayerMenu(), 2);
    EXPECT_EQ(Captions().size(), 8u);
    EXPECT_EQ(view.NextCommandId(), 44003);
    // The names the menu shows, without the scene item.
    EXPECT_EQ(view.ListedNames(), (std::vector<std::string>{"ann", "cid", "eve"}));

    // The third participant is the first id + 2.
    EXPECT_TRUE(view.SelectByCommand(44002));
    EXPECT_EQ(view.StatusText(), "Status:Looking at Player eve");
    view.SelectNext();
    EXPECT_FALSE(view.HasSelection());
    view.SelectNext();
    EXPECT_EQ(view.StatusText(), "Status:Looking at Player ann");
    // Ids past the listed ones select nothing.
    EXPECT_FALSE(view.SelectByCommand(44003));
    EXPECT_FALSE(view.SelectByCommand(43999));

    // cid is followed; ann leaves: cid keeps the selection at his new place.
    EXPECT_TRUE(view.SelectByCommand(44001));
    Relay(EncodeLeave(NetPacketType::RelayedMessage, 0x01));
    // Before the rebuild the entry of ann names nobody.
    EXPECT_TRUE(view.SelectByCommand(44001));
    EXPECT_FALSE(view.SelectByCommand(44000));
    EXPECT_TRUE(view.SelectByCommand(44001));
    EXPECT_EQ(view.RebuildPlayerMenu(), 1);
    EXPECT_EQ(view.CurrentIndex(), 0);
    EXPECT_EQ(view.StatusText(), "Status:Looking at Player cid");

    // Every slot cleared: nothing listed, nothing selected; the scene item stays.
    client.ClearThings();
    EXPECT_FALSE(view.HasSelection());
    EXPECT_EQ(view.RebuildPlayerMenu(), -1);
    EXPECT_EQ(Captions().size(), 5u);
    EXPECT_EQ(Captions().back(), "Lake=41001");
    EXPECT_TRUE(view.ListedNames().empty());
}

// A name shows as it is, "&" included; a control character (a tab would start the
// shortcut text, a newline a line of its own) is a blank in the menu and the status line.
TEST_F(GhostViewTest, NamesShowAsTheyAreInTheMenu) {
    Flies(0x04, "b&o\tb\n!\x7f");
    view.RebuildPlayerMenu();
    const MenuItem* item = menu.FindById(44000);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text.label, "b&o b ! ");
    EXPECT_EQ(item->text.shortcut, "");
    EXPECT_EQ(view.ListedNames(), std::vector<std::string>{"b&o b ! "});
    view.SelectByCommand(44000);
    EXPECT_EQ(view.StatusText(), "Status:Looking at Player b&o b ! ");
}

TEST_F(GhostViewTest, SticksOfTheSelectedParticipant) {
    Flies(0x04, "ann");
    view.RebuildPlayerMenu();
    const int32_t sticks[4] = {10, 20, 30, 40};
    Relay(EncodeSticks(NetPacketType::RelayedMessage, 0x04, sticks));
    int32_t a = -1, b = -1, c = -1, d = -1;
    view.StickValues(a, b, c, d);
    EXPECT_EQ(a, -1);  // nothing selected: unchanged
    view.SelectByCommand(44000);
    view.StickValues(a, b, c, d);
    EXPECT_EQ(std::vector<int32_t>({a, b, c, d}), std::vector<int32_t>({10, 20, 30, 40}));
}

ClientThing Reported(int updates, double previousTime, double time) {
    ClientThing slot;
    slot.updateCount = updates;
    slot.previousPosition = {0.0f, 10.0f, 0.0f};
    slot.position = {2.0f, 10.0f, 0.0f};
    slot.previousReceiveTime = previousTime;
    slot.receiveTime = time;
    slot.previousSenderTime = previousTime;
    slot.senderTime = time;
    return slot;
}

TEST(ExtrapolatedPoint, FollowsTheLastVelocityBetweenReports) {
    // One report: its position, not extrapolated.
    ClientThing one = Reported(1, 0.0, 1.0);
    EXPECT_EQ(ExtrapolatedPoint(one, 5.0).x, 2.0f);

    // Two reports 1 s apart, 0.5 s since the last: half a step further.
    ClientThing two = Reported(2, 0.0, 1.0);
    Vector3 p = ExtrapolatedPoint(two, 1.5);
    EXPECT_NEAR(p.x, 3.0f, 1e-5f);
    EXPECT_NEAR(p.y, 10.0f, 1e-5f);
    // A late report: the view keeps moving.
    EXPECT_NEAR(ExtrapolatedPoint(two, 3.0).x, 6.0f, 1e-4f);
    EXPECT_EQ(two.updateCount, 2);

    // Equal time stamps: the last report, and the count starts again.
    ClientThing same = Reported(2, 1.0, 1.0);
    EXPECT_EQ(ExtrapolatedPoint(same, 2.0).x, 2.0f);
    EXPECT_EQ(same.updateCount, 0);
    // No time since the report (a frame in the millisecond it arrived): the last report,
    // and the count stands, so the next frame carries the pose on.
    ClientThing now = Reported(2, 0.0, 1.0);
    EXPECT_EQ(ExtrapolatedPoint(now, 1.0).x, 2.0f);
    EXPECT_EQ(now.updateCount, 2);
    EXPECT_NEAR(ExtrapolatedPoint(now, 1.25).x, 2.5f, 1e-5f);
    // The clock before the last report: the last report, and the count starts again.
    ClientThing early = Reported(2, 0.0, 1.0);
    EXPECT_EQ(ExtrapolatedPoint(early, 0.5).x, 2.0f);
    EXPECT_EQ(early.updateCount, 0);

    // The centre of gravity turned by the orientation is taken off: a quarter turn about y
    // takes a centre 1 m forward (z) to 1 m along x.
    ClientThing turned = Reported(1, 0.0, 1.0);
    turned.centreOfGravity = {0.0f, 0.0f, 1.0f};
    const float half = std::sqrt(0.5f);
    turned.orientation = Quaternion {0.0f, half, 0.0f, half};
    p = ExtrapolatedPoint(turned, 2.0);
    EXPECT_NEAR(p.x, 1.0f, 1e-5f);
    EXPECT_NEAR(p.z, 0.0f, 1e-5f);
}

TEST(ExtrapolatedPoint, TurnsBeyondTheLastOrientation) {
    // A quarter turn about y between reports 1 s apart, half a second late: an eighth more.
    ClientThing slot = Reported(2, 0.0, 1.0);
    slot.previousPosition = slot.position;
    slot.centreOfGravity = {0.0f, 0.0f, -1.0f};
    const float half = std::sqrt(0.5f);
    slot.previousOrientation = Quaternion {0.0f, 0.0f, 0.0f, 1.0f};
    slot.orientation = Quaternion {0.0f, half, 0.0f, half};
    const Vector3 p = ExtrapolatedPoint(slot, 1.5);
    const float angle = 3.14159265f * 0.75f;  // 135 degrees
    // The origin offset by minus the turned centre (0, 0, 1) turned by 135 degrees about y.
    EXPECT_NEAR(p.x - 2.0f, std::sin(angle), 1e-4f);
    EXPECT_NEAR(p.z, std::cos(angle), 1e-4f);
}

}  // namespace
