/*
 * Checks a queue that spreads quick input over frames, so that a key pressed and released between
 * two frames is still seen as held in one of them. Events are written as short words; TouchOf
 * turns a word into the description that the queue decides by, and Frames plays batches of
 * arrivals and writes down what each frame received. In each frame the events are added first,
 * then taken, and FrameDone closes the frame before the next one begins.
 */
#include "platform/ui/input_deferral.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// Events written as words: "q+" and "q-" press and release the letter key q ("q*" is its
// repeat), "Ret+"/"Ret-", "Tab+"/"Tab-" and "Bs+"/"Bs-" the Enter, Tab and Backspace keys
// (which a text field acts on; it lets go of the keyboard on the first two), "L+"/"L-" the
// left mouse button, "t:TEXT" typed text, "move" a mouse move.
InputTouch TouchOf(const std::string& word) {
    InputTouch touch;
    if (word.rfind("t:", 0) == 0) {
        touch.kind = InputTouch::Kind::Text;
        return touch;
    }
    // A mouse move keeps the default description, with neither a press nor a release set.
    if (word == "move") return touch;
    const char sign = word.back();
    const std::string name = word.substr(0, word.size() - 1);
    // Only the minus sign makes a release; a repeat such as "q*" is described as a press just like
    // "q+", so the queue has to tell the two apart by itself.
    touch.kind = sign == '-' ? InputTouch::Kind::Release : InputTouch::Kind::Press;
    touch.device = InputDevice::Keyboard;
    if (name == "L") {
        touch.device = InputDevice::Mouse;
        touch.code = 1;
    } else if (name == "Ret" || name == "Tab" || name == "Bs") {
        touch.code = name == "Ret" ? 40 : name == "Tab" ? 43 : 42;
        // All three keys edit text, but Backspace leaves the field active. That difference decides
        // whether text typed afterwards waits one frame or two.
        touch.editing = true;
        touch.leaving = name != "Bs";
    } else {
        touch.code = name[0];
    }
    return touch;
}

std::vector<std::string> Words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

// Feeds the arrivals ("|" between the batches that arrive before successive frames) and
// writes what each frame takes, "|" between frames, until nothing waits.
std::string Frames(const std::string& arrivals, bool textEntry) {
    InputDeferral<std::string> deferral;
    deferral.SetTextEntry(textEntry);
    // Starts with one batch, so arrivals without a bar all come before the first frame.
    std::vector<std::vector<std::string>> batches(1);
    for (const std::string& word : Words(arrivals)) {
        if (word == "|")
            batches.emplace_back();
        else
            batches.back().push_back(word);
    }
    std::string frames;
    // Runs through the batches and then on until the queue is empty. The 20 additional frames are
    // a ceiling: a queue that never lets go of an event gives a wrong string instead of an endless
    // loop.
    for (size_t frame = 0; frame < batches.size() + 20 && (frame < batches.size() || deferral.Waiting()); ++frame) {
        if (frame < batches.size())
            for (const std::string& word : batches[frame]) deferral.Add(word, TouchOf(word));
        // The bar is written even if the frame takes nothing, so an empty frame shows up as two
        // bars in a row.
        if (frame > 0) frames += " |";
        for (const std::string& word : deferral.TakeForFrame()) frames += " " + word;
        deferral.FrameDone();
    }
    // Drops the blank that was put in front of the first word.
    return frames.empty() ? frames : frames.substr(1);
}

struct Case {
    const char* what;
    bool textEntry;
    const char* arrivals;
    const char* frames;
};

TEST(InputDeferral, APressAndItsReleaseNeverShareAFrameAndTheOrderStays) {
    // In "t:r3 Ret+ t:r4 Ret-" the first frame takes t:r3 and Ret+, the second takes nothing while
    // the field lets go of the keyboard, and the third takes t:r4 and Ret-. With Backspace the
    // text comes one frame later, without the empty frame. When a text field is active, letter
    // keys pass undivided, but Enter and clicks are still split.
    const Case cases[] = {
        {"a press alone goes at once", false, "q+", "q+"},
        {"a hold goes at once", false, "q+ | q* | q-", "q+ | q* | q-"},
        {"a tap: the release waits a frame", false, "q+ q-", "q+ | q-"},
        {"two taps: four frames", false, "q+ q- q+ q-", "q+ | q- | q+ | q-"},
        {"a release and a new press: the release is seen", false, "q- q+", "q- | q+"},
        {"repeats wait for nothing", false, "q+ q* q*", "q+ q* q*"},
        {"two keys rolled over", false, "q+ w+ q- w-", "q+ w+ | q- w-"},
        {"what came after a held event waits too", false, "q+ q- w+ move", "q+ | q- w+ move"},
        {"later arrivals queue behind", false, "q+ q- | w+ | w-", "q+ | q- w+ | w-"},
        {"a quick click", false, "move L+ L- move", "move L+ | L- move"},
        {"a double click", false, "L+ L- L+ L-", "L+ | L- | L+ | L-"},
        {"four lines with quick Enters", false, "t:r1 Ret+ Ret- t:r2 Ret+ Ret- t:r3 Ret+ Ret- t:r4 Ret+ Ret-",
         "t:r1 Ret+ | Ret- | t:r2 Ret+ | Ret- | t:r3 Ret+ | Ret- | t:r4 Ret+ | Ret-"},
        {"text typed before Enter is let go", false, "t:r3 Ret+ t:r4 Ret-", "t:r3 Ret+ | | t:r4 Ret-"},
        {"text in the frame after Tab waits a frame", false, "Tab+ | t:a Tab-", "Tab+ | | t:a Tab-"},
        {"text right after Tab waits", false, "Tab+ Tab- t:a", "Tab+ | Tab- | t:a"},
        {"text after Backspace waits a frame only", false, "t:ab Bs+ t:c Bs-", "t:ab Bs+ | t:c Bs-"},
        {"text without editing keys goes at once", false, "t:a t:b t:c", "t:a t:b t:c"},
        {"typing into a field is never slowed", true, "a+ t:a a- b+ t:b b- a+ t:a a-",
         "a+ t:a a- b+ t:b b- a+ t:a a-"},
        {"Enter in a field still waits", true, "t:r1 Ret+ Ret- t:r2 Ret+ Ret-", "t:r1 Ret+ | Ret- | t:r2 Ret+ | Ret-"},
        {"a click in a field still waits", true, "L+ L-", "L+ | L-"},
    };
    for (const Case& c : cases) EXPECT_EQ(Frames(c.arrivals, c.textEntry), c.frames) << c.what << ": " << c.arrivals;
}

TEST(InputDeferral, WithNoFrameToComeEverythingGoesInOrder) {
    InputDeferral<std::string> deferral;
    const std::vector<std::string> words = Words("q+ q- t:a Ret+ Ret- q+ L+ L- q-");
    for (const std::string& word : words) deferral.Add(word, TouchOf(word));
    // The frame stops before the release of q, and everything behind it waits too, even the text.
    EXPECT_EQ(deferral.TakeForFrame(), Words("q+"));
    EXPECT_TRUE(deferral.Waiting());
    // The releases arrive, so that no key stays held.
    EXPECT_EQ(deferral.TakeAll(), Words("q- t:a Ret+ Ret- q+ L+ L- q-"));
    EXPECT_FALSE(deferral.Waiting());
    // After the queue has been emptied this way, a closed frame leaves nothing behind that would
    // delay a new press.
    deferral.FrameDone();
    deferral.Add("q+", TouchOf("q+"));
    EXPECT_EQ(deferral.TakeForFrame(), Words("q+"));
}

}  // namespace
