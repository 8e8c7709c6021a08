#pragma once
// The chat window: the chat of a multiplayer session and the join and leave lines of the
// other players in a list, and a field in which the player writes a line to the others.
// "Send" (or Enter in the field) sends the field's text (at most 79 characters), shows it
// in the own list as the player's name, ":" and the text, and empties the field; an empty
// field is sent too (its echo is the name and ":"). Before the server has answered the
// login nothing can go out: the list says the line was not sent, and the field keeps it. Lines that arrive while the window is closed are not kept; each
// opening starts with an empty list. The command that opens it stays enabled: each choice
// opens one more window (the application keeps them), each with its own list. The window
// fits the main window down to 640 pixels wide, buttons included. It never keeps the
// keyboard away from flying for longer than the player types in its field.

#include <cstddef>
#include <deque>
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

// The list's line for a typed line that did not go out, before the text.
constexpr const char* kChatNotSent = "Not sent (the server has not answered the login yet): ";

class ChatWindow {
public:
    // send hands a typed line to the other players; false when it could not go out. number
    // tells the windows apart (0 for the first).
    ChatWindow(UiShell& ui, Menu& mainMenu, std::function<bool(const std::string&)> send, int number = 0);
    ~ChatWindow();
    ChatWindow(const ChatWindow&) = delete;
    ChatWindow& operator=(const ChatWindow&) = delete;

    // Opens the window with an empty list and field (nothing when it is open).
    void Open();
    // "Close" and the window's close box: forgets the lines.
    void Close();
    bool IsOpen() const { return drawer_ >= 0; }

    // An incoming line: appended and selected (scrolled into view); nothing while closed.
    // Past kChatLineLimit the oldest line goes (in constant time). The line is kept with
    // blanks for its control characters and converted for drawing once, here.
    void AddLine(const std::string& line);
    // The input field (Windows-1252).
    void SetInput(const std::string& text);
    std::string Input() const;
    // "Send": the field's text, cut to 79 characters, goes to the others and into
    // ChatInput; the own list gains NAME:TEXT; the field is emptied. An empty field is
    // sent and echoed as well. A line that could not go out gains kChatNotSent and the
    // text instead, and stays in the field.
    void Send();

    // The list's lines, oldest first.
    std::vector<std::string> Lines() const;
    size_t LineCount() const { return lines_.size(); }
    // The window's name as the user interface knows it.
    const std::string& WindowName() const { return windowName_; }
    int Number() const { return number_; }
    // The selected line, -1 for none.
    int SelectedLine() const { return selected_; }

private:
    void Draw();

    UiShell& ui_;
    Menu& menu_;
    std::function<bool(const std::string&)> send_;
    int number_;
    std::string windowName_;
    struct Line {
        std::string text;   // as received (Windows-1252), control characters blank
        std::string shown;  // UTF-8, for drawing
        float width = 0.0f;  // of the shown text, 0 until first drawn
    };
    std::deque<Line> lines_;
    int selected_ = -1;
    char input_[kChatInputLimit + 1] = {};  // UTF-8 as typed
    bool scrollToSelection_ = false;
    bool placed_ = false;
    int drawer_ = -1;
};

// The text of the last line the player sent.
extern std::string ChatInput;
