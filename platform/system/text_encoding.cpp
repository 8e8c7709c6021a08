/*
 * Converts between Windows-1252 bytes and UTF-8 or 16-bit text by way of single code points. Bytes
 * outside 0x80..0x9F equal their code point, and one table serves the rest in both directions. A
 * code point without a byte comes out as a question mark, so converting to bytes can lose text.
 * The 16-bit functions write into the caller's buffer and end it with a zero.
 */
#include "platform/system/text_encoding.h"

#include <cstdint>

namespace {

// Code points of the bytes 0x80..0x9F; 0 marks the five bytes Windows-1252 leaves unused
// (mapped to the C1 control of the same value, as Windows does).
constexpr char16_t kHighControls[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

char32_t ByteToCodePoint(unsigned char byte) {
    if (byte >= 0x80 && byte < 0xA0) {
        char16_t mapped = kHighControls[byte - 0x80];
        return mapped ? mapped : byte;
    }
    return byte;
}

char CodePointToByte(char32_t code) {
    if (code < 0x80 || (code >= 0xA0 && code <= 0xFF)) return static_cast<char>(code);
    // Searches the table backwards: 0x20AC is entry 0 and gives byte 0x80. A zero entry matches
    // its own position, so 0x81 gives 0x81, while 0x80 has no match and becomes '?'.
    for (int i = 0; i < 32; ++i)
        if (kHighControls[i] == code || (kHighControls[i] == 0 && code == static_cast<char32_t>(0x80 + i)))
            return static_cast<char>(0x80 + i);
    return '?';
}

void AppendUtf8(std::string& out, char32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

}  // namespace

std::string Cp1252ToUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) AppendUtf8(out, ByteToCodePoint(c));
    return out;
}

std::string Utf8ToCp1252(std::string_view text) {
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        unsigned char lead = static_cast<unsigned char>(text[i]);
        int extra = lead < 0x80 ? 0 : (lead >> 5) == 6 ? 1 : (lead >> 4) == 14 ? 2 : (lead >> 3) == 30 ? 3 : -1;
        if (extra < 0 || i + static_cast<size_t>(extra) >= text.size()) {
            out += '?';
            ++i;
            continue;
        }
        // The mask keeps the lead's payload bits: C3 A9 gives 3 here, then 3 * 64 + 0x29 = 0xE9.
        char32_t code = extra == 0 ? lead : (lead & (0x3F >> extra));
        bool valid = true;
        for (int k = 1; k <= extra; ++k) {
            unsigned char next = static_cast<unsigned char>(text[i + static_cast<size_t>(k)]);
            if ((next & 0xC0) != 0x80) {
                valid = false;
                break;
            }
            code = (code << 6) | (next & 0x3F);
        }
        if (!valid) {
            // Gives up the lead byte alone, so the byte that broke the sequence is still read as a
            // possible start.
            out += '?';
            ++i;
            continue;
        }
        out += CodePointToByte(code);
        i += static_cast<size_t>(extra) + 1;
    }
    return out;
}

void AnsiToWide(char16_t* destination, const char* source, int limit) {
    if (!destination || !source || limit == 0) return;
    // limit counts destination units, the final zero included: 3 turns "abcd" into "ab" and a
    // zero. A negative limit becomes the source length plus one, so the buffer must hold all of
    // it.
    if (limit < 0) {
        limit = 1;
        while (source[limit - 1]) ++limit;
    }
    int i = 0;
    for (; i < limit - 1 && source[i]; ++i)
        destination[i] = static_cast<char16_t>(ByteToCodePoint(static_cast<unsigned char>(source[i])));
    destination[i] = 0;
}

void WideToAnsi(char* destination, const char16_t* source, int limit) {
    if (!destination || !source || limit == 0) return;
    if (limit < 0) {
        limit = 1;
        while (source[limit - 1]) ++limit;
    }
    int i = 0;
    // Units are converted one at a time, so a surrogate pair gives two '?'.
    for (; i < limit - 1 && source[i]; ++i) destination[i] = CodePointToByte(source[i]);
    destination[i] = 0;
}

void TextToWide(char16_t* destination, const char* source, int limit) { AnsiToWide(destination, source, limit); }

void WideToText(char* destination, const char16_t* source, int limit) { WideToAnsi(destination, source, limit); }
