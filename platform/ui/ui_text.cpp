/*
 * Carries program text over to ImGui and back: text goes out through Cp1252ToUtf8, and an edited
 * field returns through Utf8ToCp1252 into the caller's string.
 */
#include "platform/ui/ui_text.h"

#include "platform/system/text_encoding.h"

#include <imgui.h>

#include <vector>

std::string UiLabel(std::string_view text) {
    std::string utf8 = Cp1252ToUtf8(text);
    std::string result;
    result.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size(); ++i) {
        result += utf8[i];
        // ImGui hides a label from "##" on, so a space goes in after a # that another one follows:
        // "a##b" becomes "a# #b".
        if (utf8[i] == '#' && i + 1 < utf8.size() && utf8[i + 1] == '#') result += ' ';
    }
    return result;
}

void TextProgram(std::string_view text) {
    std::string utf8 = Cp1252ToUtf8(text);
    ImGui::TextUnformatted(utf8.data(), utf8.data() + utf8.size());
}

namespace {

// Returning 1 makes ImGui drop the character. It is encoded as UTF-8 and converted to see whether
// it comes out as "?"; a typed "?" is below 0x80 and has been let through before that.
int KeepCodePageCharacters(ImGuiInputTextCallbackData* data) {
    ImWchar c = data->EventChar;
    if (c < 0x80) return c < 0x20 ? 1 : 0;
    char utf8[5] = {};
    if (c < 0x800) {
        utf8[0] = static_cast<char>(0xC0 | (c >> 6));
        utf8[1] = static_cast<char>(0x80 | (c & 0x3F));
    } else {
        utf8[0] = static_cast<char>(0xE0 | (c >> 12));
        utf8[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        utf8[2] = static_cast<char>(0x80 | (c & 0x3F));
    }
    return Utf8ToCp1252(utf8) == "?" ? 1 : 0;
}

}  // namespace

bool InputProgramText(const char* id, std::string& value, size_t maxChars, bool password) {
    std::string utf8 = Cp1252ToUtf8(value);
    // Every Windows-1252 character takes at most three UTF-8 bytes.
    std::vector<char> buffer(maxChars * 3 + 1, '\0');
    utf8.copy(buffer.data(), buffer.size() - 1);
    ImGuiInputTextFlags flags = ImGuiInputTextFlags_CallbackCharFilter;
    if (password) flags |= ImGuiInputTextFlags_Password;
    if (!ImGui::InputText(id, buffer.data(), buffer.size(), flags, KeepCodePageCharacters)) return false;
    std::string changed = Utf8ToCp1252(buffer.data());
    // The buffer limits bytes, not characters: with maxChars 10 it has room for 30 plain letters,
    // so the surplus is cut here.
    if (changed.size() > maxChars) changed.resize(maxChars);
    if (changed == value) return false;
    value = std::move(changed);
    return true;
}
