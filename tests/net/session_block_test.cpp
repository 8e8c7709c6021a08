// The session description after a login reply: names within its length, and the names a
// session may not use.

#include "net/session_block.h"

#include <gtest/gtest.h>

TEST(SessionBlock, SceneryThenAircraftUpToTheEmptyName) {
    const std::vector<uint8_t> bytes = EncodeSessionBlock({"SCENES\\field.scn", {"MODELS\\trainer.par", "glider.par"}});
    const std::string expected("SCENES\\field.scn\0MODELS\\trainer.par\0glider.par\0\0", 48);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), expected);
    SessionBlock block;
    std::string error;
    ASSERT_TRUE(ParseSessionBlock(bytes.data(), bytes.size(), block, error));
    EXPECT_EQ(block.scenery, "SCENES\\field.scn");
    EXPECT_EQ(block.aircraft, std::vector<std::string>({"MODELS\\trainer.par", "glider.par"}));

    // Only the scenery; then a block cut inside a name: that name is not read.
    const std::string onlyScenery("a.scn\0\0", 7);
    ASSERT_TRUE(ParseSessionBlock(reinterpret_cast<const uint8_t*>(onlyScenery.data()), onlyScenery.size(), block, error));
    EXPECT_TRUE(block.aircraft.empty());
    const std::string cut("a.scn\0b.par\0c.p", 15);
    ASSERT_TRUE(ParseSessionBlock(reinterpret_cast<const uint8_t*>(cut.data()), cut.size(), block, error));
    EXPECT_EQ(block.aircraft, std::vector<std::string>({"b.par"}));
}

TEST(SessionBlock, UnusableBlocksAreRefused) {
    struct Case {
        std::string bytes;
        const char* why;
    } cases[] = {
        {std::string("\0x.par\0\0", 8), "no scenery"},
        {std::string("", 0), "empty"},
        {std::string("field.scn", 9), "scenery without NUL"},
        {std::string("/etc/passwd\0\0", 13), "absolute"},
        {std::string("C:\\x.scn\0\0", 10), "drive"},
        {std::string("\\x.scn\0\0", 8), "rooted"},
        {std::string("a.scn\0..\\..\\x.par\0\0", 19), "parent folder"},
        {std::string("a.scn\0MODELS/../../x.par\0\0", 26), "parent folder in the middle"},
        {std::string(2001, 'a'), "too long"},
    };
    for (const Case& c : cases) {
        SessionBlock block;
        std::string error;
        EXPECT_FALSE(ParseSessionBlock(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size(), block, error))
            << c.why;
        EXPECT_FALSE(error.empty()) << c.why;
    }
    // ".." inside a name is no parent folder.
    const std::string dots("a..b.scn\0\0", 10);
    SessionBlock block;
    std::string error;
    EXPECT_TRUE(ParseSessionBlock(reinterpret_cast<const uint8_t*>(dots.data()), dots.size(), block, error));
}

TEST(SessionBlock, NamesAsTheJoinReadsThemAndTheirChecks) {
    auto names = [](const std::string& bytes) {
        return SessionBlockNames(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    };
    using Names = std::vector<std::string>;
    // Names are given as they stand, refused ones too; the caller checks each.
    EXPECT_EQ(names(std::string("/abs.scn\0..\\x.par\0y.par\0\0z.par\0", 31)), (Names{"/abs.scn", "..\\x.par", "y.par"}));
    EXPECT_EQ(names(std::string("\0x.par\0\0", 8)), (Names{""}));  // the empty scenery
    EXPECT_EQ(names(""), Names{});
    EXPECT_EQ(names("a.scn"), Names{});  // no NUL: not read

    EXPECT_TRUE(IsSessionFileName("MODELS\\trainer.par"));
    EXPECT_TRUE(IsSessionFileName("a..b/c.par"));
    for (const char* refused : {"", "/x", "\\x", "C:x", "..", "a/../b", "a\\..", "..\\a"})
        EXPECT_FALSE(IsSessionFileName(refused)) << refused;
}
