#pragma once
// Holds back input that would undo, within one frame, what an earlier event of that frame
// did, and gives it to the next frame. The user interface reads keys and mouse buttons as
// they stand when a frame begins, and the keyboard state of the flying keys is read once a
// frame: a press and its release that both arrive before a frame would leave no trace in
// either. So a release of a key or button pressed in this frame (or a press of one released
// in it) waits for the next frame, and so does everything that arrived after it, to keep
// the order. Typed text after a key that a text field acts on (Enter, Backspace, an arrow,
// a Ctrl shortcut) waits as well: the text field takes a frame's text before its keys, so
// the text would land before the key. While a text field has the keyboard, the other keys
// only type (their text comes as text events) and the flying keys do not see them, so
// their taps never wait: fast typing is not slowed down. Text that arrives in the frame
// after Enter, Tab or Escape was pressed waits one frame more: a text field lets go of the
// keyboard on these, and one that takes it back at once (the chat's field after Enter) does
// so in that next frame and drops the text that comes with it.
// Input that undoes nothing goes into its own frame: normal input is never delayed.

#include <deque>
#include <utility>
#include <vector>

// Where a key or button is: keys by scancode, or by keycode when they have none.
enum class InputDevice { None, Keyboard, KeyboardByKeycode, Mouse };

// What an input event does, as far as the deferral cares.
struct InputTouch {
    enum class Kind {
        Other,    // moves, wheel, window events: kept in order, never held for themselves
        Press,    // a key or mouse button goes down (also a key's repeat)
        Release,  // a key or mouse button goes up
        Text,     // typed text
    };
    Kind kind = Kind::Other;
    InputDevice device = InputDevice::None;
    int code = 0;          // the key or button on its device
    bool editing = false;  // a key that a text field acts on besides the text
    bool leaving = false;  // an editing key on which a text field lets go of the keyboard
};

// Which events a frame may take: one frame's record of the presses and releases it took.
class FrameInputRule {
public:
    // True when the event goes into this frame (it is noted); false when it must wait.
    bool Admit(const InputTouch& touch);
    // A frame read its input: the next one starts with nothing taken.
    void NextFrame();
    // A text field has the keyboard (as of the last frame).
    void SetTextEntry(bool on) { textEntry_ = on; }

private:
    using Control = std::pair<InputDevice, int>;
    static bool Taken(const std::vector<Control>& list, const InputTouch& touch);

    std::vector<Control> pressed_, released_;  // taken this frame
    bool editingPressed_ = false;
    bool leavingPressed_ = false;    // this frame
    bool leftLastFrame_ = false;     // the frame before
    bool textEntry_ = false;
};

// The events waiting for a frame, in arrival order.
template <class Event>
class InputDeferral {
public:
    void Add(const Event& event, const InputTouch& touch) { queue_.emplace_back(event, touch); }

    // The events this frame takes, in order: up to the first one that must wait.
    std::vector<Event> TakeForFrame() {
        std::vector<Event> taken;
        while (!queue_.empty() && rule_.Admit(queue_.front().second)) {
            taken.push_back(queue_.front().first);
            queue_.pop_front();
        }
        return taken;
    }
    // Every waiting event, for when no frame will read them (no user interface, a
    // minimised window): a release must still arrive, or its key would stay held.
    std::vector<Event> TakeAll() {
        std::vector<Event> taken;
        for (auto& [event, touch] : queue_) {
            rule_.Admit(touch);
            taken.push_back(event);
        }
        queue_.clear();
        return taken;
    }
    // A frame read the input it was given.
    void FrameDone() { rule_.NextFrame(); }
    void SetTextEntry(bool on) { rule_.SetTextEntry(on); }
    bool Waiting() const { return !queue_.empty(); }

private:
    std::deque<std::pair<Event, InputTouch>> queue_;
    FrameInputRule rule_;
};
