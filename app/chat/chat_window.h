#pragma once
// The chat window: the chat of a multiplayer session and the join and leave lines of the
// other players in a list, and a field in which the player writes a line to the others.
// "Send" sends the field's text (at most 79 characters), shows it in the own list as the
// player's name, ":" and the text, and empties the field. Lines that arrive while the
// window is closed are not kept; each opening starts with an empty list. While it is open
// the command that opens it is grayed. It never keeps the keyboard away from flying for
// longer than the player types in its field.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

class Menu;
class UiShell;

constexpr int kChatWindowWidth = 665;
constexpr int kChatWindowHeight = 210;
// The longest text a line sends.
constexpr size_t kChatInputLimit = 79;
// The most lines the list keeps; the oldest go first (a flood of lines cannot use up the
// memory).
constexpr size_t kChatLineLimit = 5000;

class ChatWindow {
public:
    // send hands a typed line to the other players.
    ChatWindow(UiShell& ui, Menu& mainMenu, std::function<void(const std::string&)> send);
    ~ChatWindow();
    ChatWindow(const ChatWindow&) = delete;
    ChatWindow& operator=(const ChatWindow&) = delete;

    // Opens the window with an empty list and field (nothing when it is open); grays the
    // command.
    void Open();
    // "Close" and the window's close box: enables the command again, forgets the lines.
    void Close();
    bool IsOpen() const { return drawer_ >= 0; }

    // An incoming line: appended and selected (scrolled into view); nothing while closed.
    void AddLine(const std::string& line);
    // The input field (Windows-1252).
    void SetInput(const std::string& text);
    std::string Input() const;
    // "Send": the field's text, cut to 79 characters, goes to the others and into
    // ChatInput; the own list gains NAME:TEXT; the field is emptied. An empty field is
    // sent and shown like any other.
    void Send();

    const std::vector<std::string>& Lines() const { return lines_; }
    // The selected line, -1 for none.
    int SelectedLine() const { return selected_; }

private:
    void Draw();

    UiShell& ui_;
    Menu& menu_;
    std::function<void(const std::string&)> send_;
    std::vector<std::string> lines_;
    int selected_ = -1;
    char input_[kChatInputLimit + 1] = {};  // UTF-8 as typed
    bool scrollToSelection_ = false;
    bool placed_ = false;
    int drawer_ = -1;
};

// The text of the last line the player sent.
extern std::string ChatInput;
