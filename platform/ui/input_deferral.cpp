#include "platform/ui/input_deferral.h"

#include <algorithm>

bool FrameInputRule::Taken(const std::vector<Control>& list, const InputTouch& touch) {
    return std::find(list.begin(), list.end(), std::pair(touch.device, touch.code)) != list.end();
}

bool FrameInputRule::Admit(const InputTouch& touch) {
    using Kind = InputTouch::Kind;
    // A key that only types while a text field has the keyboard: nothing reads its state.
    const bool typing = textEntry_ && !touch.editing && touch.device != InputDevice::Mouse;
    if (typing && (touch.kind == Kind::Press || touch.kind == Kind::Release)) return true;
    switch (touch.kind) {
        case Kind::Press:
            // A repeat of a key held in this frame changes nothing; a press after a release
            // would hide the release.
            if (Taken(released_, touch)) return false;
            if (!Taken(pressed_, touch)) pressed_.emplace_back(touch.device, touch.code);
            if (touch.editing) editingPressed_ = true;
            if (touch.leaving) leavingPressed_ = true;
            return true;
        case Kind::Release:
            if (Taken(pressed_, touch)) return false;
            if (!Taken(released_, touch)) released_.emplace_back(touch.device, touch.code);
            return true;
        case Kind::Text:
            return !editingPressed_ && !leftLastFrame_;
        case Kind::Other:
            return true;
    }
    return true;
}

void FrameInputRule::NextFrame() {
    pressed_.clear();
    released_.clear();
    editingPressed_ = false;
    leftLastFrame_ = leavingPressed_;
    leavingPressed_ = false;
}
