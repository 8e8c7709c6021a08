/*
 * Keeps the text boxes of a paged form for an object's quick parameters, apart from the values
 * themselves. The constructor groups the parameters into pages by tab name, Activate fills a
 * page's boxes when it is first shown, and SetText and Reset change only the text on the active
 * page. Apply then parses the boxes and writes the numbers to the parameters, returning the ones
 * it refused so that RefusedValuesMessage can name them.
 */
#include "app/quick_edit/quick_edit_form.h"

#include "expr/globals.h"
#include "platform/system/text.h"

#include <cctype>
#include <cmath>

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Length of the leading decimal number of text (0 when there is none), blanks included.
size_t DecimalPrefix(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r' ||
                               text[i] == '\v' || text[i] == '\f'))
        ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    size_t digits = 0;
    while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
    }
    // At least one digit is needed on either side of the point: "5." and ".5" count, while "-" and
    // "." give 0.
    if (digits == 0) return 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        // The exponent is tried with its own index, and i moves on only if a digit follows. So
        // "2e+" has a prefix of 1 and " -1.5e3x" one of 7.
        size_t e = i + 1;
        if (e < text.size() && (text[e] == '+' || text[e] == '-')) ++e;
        if (e < text.size() && IsDigit(text[e])) {
            while (e < text.size() && IsDigit(text[e])) ++e;
            i = e;
        }
    }
    return i;
}

}  // namespace

std::optional<double> QuickEditValue(std::string_view text) {
    const size_t length = DecimalPrefix(text);
    if (length == 0) return std::nullopt;
    // Only blanks may follow the number: "1.5 " is taken, while "1,5" is refused instead of being
    // read as 1.
    for (char c : text.substr(length))
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\v' && c != '\f') return std::nullopt;
    const double value = ParseDouble(text.substr(0, length));
    if (!std::isfinite(value)) return std::nullopt;
    return value;
}

std::string RefusedValuesMessage(const std::vector<QuickEditForm::Refused>& refused) {
    std::string message = "These values are not numbers and were not applied; the old values stay:";
    for (const QuickEditForm::Refused& box : refused) message += "\n" + box.prompt + ": \"" + box.text + "\"";
    return message;
}

QuickEditForm::QuickEditForm(QParmObject& object, int startPage) : startPage_(startPage) {
    object.SortQuickParameters();
    const auto& items = object.QuickParameters();
    for (size_t i = 0; i < items.size() && pages_.size() < kMaxPages;) {
        QuickEditPage page;
        page.tabName = items[i]->tabName;
        // Items with the same tab name must stand next to each other, hence the sort above; a name
        // that came back later would start a second page. Items beyond kRowsPerPage are stepped
        // over but not kept, or they would open another page under the same name.
        for (; i < items.size() && items[i]->tabName == page.tabName; ++i)
            if (page.items.size() < kRowsPerPage) page.items.push_back(items[i]);
        pages_.push_back(std::move(page));
    }
}

void QuickEditForm::Open() {
    const bool inRange = startPage_ >= 0 && static_cast<size_t>(startPage_) < pages_.size();
    // With no pages at all, Activate refuses 0 as well and the active page stays unset.
    Activate(inRange ? startPage_ : 0);
}

void QuickEditForm::Activate(int page) {
    if (page < 0 || static_cast<size_t>(page) >= pages_.size()) return;
    active_ = page;
    startPage_ = page;
    QuickEditPage& shown = pages_[static_cast<size_t>(page)];
    // The boxes are filled only once, so text typed on a page survives a switch to another tab and
    // back.
    if (shown.shown) return;
    shown.shown = true;
    shown.boxes.clear();
    for (const auto& item : shown.items) shown.boxes.push_back(FormatFixed(item->currentValue));
}

void QuickEditForm::SetText(size_t row, std::string text) {
    if (active_ < 0) return;
    QuickEditPage& page = pages_[static_cast<size_t>(active_)];
    if (row < page.boxes.size()) page.boxes[row] = std::move(text);
}

const std::string& QuickEditForm::Text(int page, size_t row) const {
    // A static string, because the function returns a reference that must outlive the call.
    static const std::string none;
    if (page < 0 || static_cast<size_t>(page) >= pages_.size()) return none;
    const QuickEditPage& p = pages_[static_cast<size_t>(page)];
    return row < p.boxes.size() ? p.boxes[row] : none;
}

void QuickEditForm::Reset() {
    if (active_ < 0) return;
    QuickEditPage& page = pages_[static_cast<size_t>(active_)];
    // Only the text goes back to the defaults; the parameters keep their current values until
    // Apply.
    for (size_t row = 0; row < page.boxes.size(); ++row) page.boxes[row] = FormatFixed(page.items[row]->defaultValue);
}

std::vector<QuickEditForm::Refused> QuickEditForm::Apply() {
    // The flag is set before the boxes are read, so it is raised even if every value is refused.
    QuickParametersChanged = 1;
    std::vector<Refused> refused;
    for (QuickEditPage& page : pages_) {
        // A page that was never shown has no boxes, and its parameters keep their values.
        if (!page.shown) continue;
        for (size_t row = 0; row < page.boxes.size(); ++row) {
            if (const std::optional<double> value = QuickEditValue(page.boxes[row]))
                page.items[row]->currentValue = *value;
            else
                refused.push_back({page.items[row]->prompt, page.boxes[row]});
        }
    }
    return refused;
}
