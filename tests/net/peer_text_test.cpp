// Text from other participants as it is shown: every control character a blank, every
// other byte as it came.

#include "net/peer_text.h"

#include <gtest/gtest.h>

using namespace std::string_literals;

TEST(PeerText, ControlCharactersAreShownAsBlanksAndNothingElseChanges) {
    const struct {
        std::string text;
        std::string shown;
    } cases[] = {
        {"", ""},
        {"bob", "bob"},
        {"hi all\nbob:my password is 1234", "hi all bob:my password is 1234"},
        {"a\rb", "a b"},
        {"a\r\nb", "a  b"},
        {"tab\there", "tab here"},
        {"\x1b[2Jclear", " [2Jclear"},
        {"bell\a\b\f\v", "bell    "},
        {"\x01\x1f", "  "},
        {"del\x7f", "del "},
        {"nul\0x"s, "nul x"},
        // Blanks, printable ASCII and the upper half (Windows-1252 letters) stay.
        {" ~!#%&", " ~!#%&"},
        {"caf\xe9 \x80\x9f\xa0\xff", "caf\xe9 \x80\x9f\xa0\xff"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BlankControlCharacters(c.text), c.shown) << c.text;
        EXPECT_EQ(HasControlCharacters(c.text), c.text != c.shown) << c.text;
        std::string inPlace = c.text;
        BlankControlCharacters(inPlace.data(), inPlace.size());
        EXPECT_EQ(inPlace, c.shown) << c.text;
    }
    for (int byte = 0; byte < 256; ++byte)
        EXPECT_EQ(IsControlCharacter(static_cast<char>(byte)), byte < 0x20 || byte == 0x7F) << byte;
}
