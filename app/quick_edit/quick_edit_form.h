#pragma once
// The quick-edit sheet's contents without any window: the pages made from an object's
// quick parameters, the text of every value box, the page shown, and what Reset and OK do.
// The window (app/quick_edit_window.h) draws it; tests drive it directly.
//
// Pages: the object's items are sorted by tab name, then sort name (the object keeps that
// order); each run of one tab name makes a page, at most 30 pages. A page shows the first
// 12 items of its tab. A page's boxes are filled (current values as "%f") only when the
// page is first shown; OK applies the boxes of the pages that were shown, the others keep
// their values. Typed values are not checked against Min/Max and not rounded; a box that
// does not hold a number is refused and its item keeps its value, so that nothing but
// numbers is ever written back into the file.

#include "expr/quick_parameters.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

struct QuickEditPage {
    std::string tabName;
    std::vector<std::shared_ptr<QPItem>> items;  // at most 12, in sheet order
    bool shown = false;                          // its boxes were filled
    std::vector<std::string> boxes;              // one text per item
};

class QuickEditForm {
public:
    static constexpr size_t kMaxPages = 30;
    static constexpr size_t kRowsPerPage = 12;

    // Sorts the object's quick parameters and makes the pages; startPage is the page index
    // to open with (counting from 0; one outside the pages opens the first page).
    QuickEditForm(QParmObject& object, int startPage);

    const std::vector<QuickEditPage>& Pages() const { return pages_; }
    bool Empty() const { return pages_.empty(); }

    // Shows the start page (the first when the start page is not one of the pages).
    void Open();
    // Shows a page: it becomes the start page remembered for the next sheet. A page index
    // outside the pages is ignored.
    void Activate(int page);
    int ActivePage() const { return active_; }
    // The page index remembered in the file: the one shown last, or the start page as given
    // while none has been shown.
    int StartPage() const { return startPage_; }

    // The text of a value box of the shown page; rows past its items are ignored.
    void SetText(size_t row, std::string text);
    const std::string& Text(int page, size_t row) const;

    // Puts the default values into the shown page's boxes (the items keep their values).
    void Reset();
    // A box that OK refused: the item's prompt and the text typed.
    struct Refused {
        std::string prompt;
        std::string text;
    };
    // OK: every shown page's boxes that hold numbers become their items' current values, and
    // QuickParametersChanged is set. The boxes that hold no number are returned; their
    // items keep their values.
    std::vector<Refused> Apply();

private:
    std::vector<QuickEditPage> pages_;
    int startPage_ = 0;
    int active_ = -1;
};

// A box's text as a number: a decimal number (sign, digits, fraction, exponent) with
// nothing but blanks around it, and finite; nothing for any other text ("letters", "2.5v",
// "3,5", "nan", "1e999", an empty box).
std::optional<double> QuickEditValue(std::string_view text);

// The message for boxes that OK refused: each prompt with its text; the old values stay.
std::string RefusedValuesMessage(const std::vector<QuickEditForm::Refused>& refused);
