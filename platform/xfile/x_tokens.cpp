/*
 * Turns an .x body into tokens with one of two readers. Next picks the text or the binary one, and
 * both advance the same position_ through body_. The text reader skips blanks and comments, then
 * cuts a token according to its first character; the binary reader takes a 16-bit token number and
 * then its payload. A binary list leaves its count in listLeft_, which later calls work off before
 * they read another token number. Fail sets error_ and moves to the end of the body, so later
 * calls return Error again.
 */
#include "platform/xfile/x_tokens.h"

#include "platform/xfile/x_file.h"

#include <charconv>
#include <cstring>

namespace {

// Token numbers of the binary form.
enum : uint32_t {
    kTokName = 1,
    kTokString = 2,
    kTokInteger = 3,
    kTokGuid = 5,
    kTokIntegerList = 6,
    kTokFloatList = 7,
    kTokOpenBrace = 10,
    kTokCloseBrace = 11,
    kTokOpenParen = 12,
    kTokCloseParen = 13,
    kTokOpenBracket = 14,
    kTokCloseBracket = 15,
    kTokOpenAngle = 16,
    kTokCloseAngle = 17,
    kTokDot = 18,
    kTokComma = 19,
    kTokSemicolon = 20,
    kTokTemplate = 31,
    kTokFirstKeyword = 40,  // WORD, DWORD, FLOAT, DOUBLE, CHAR, UCHAR, SWORD, SDWORD, VOID,
    kTokLastKeyword = 52,   // LPSTR, UNICODE, CSTRING, ARRAY
};

// Signs and the point count as word characters so that -1.5e+3 is cut as one word; NextText
// decides afterwards whether it is a number or a name.
bool IsWordChar(uint8_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
           c == '+' || c == '.';
}

bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }

// A word that starts like a number: a digit, or a sign or point followed by a digit or point.
bool LooksNumeric(std::string_view word) {
    if (word.empty()) return false;
    if (IsDigit(static_cast<uint8_t>(word[0]))) return true;
    if ((word[0] == '-' || word[0] == '+' || word[0] == '.') && word.size() > 1)
        return IsDigit(static_cast<uint8_t>(word[1])) || word[1] == '.';
    // Words such as inf and nan end here and stay names, although from_chars would read them as
    // numbers. So does a lone sign or point.
    return false;
}

}  // namespace

XTokenizer::XTokenizer(std::span<const uint8_t> body, Form form, bool doubleFloats)
    : body_(body), form_(form), doubleFloats_(doubleFloats) {}

XToken XTokenizer::Fail(std::string reason) {
    if (error_.empty()) error_ = std::move(reason);
    position_ = body_.size();
    listLeft_ = 0;
    XToken token;
    token.kind = XTokenKind::Error;
    return token;
}

XToken XTokenizer::Next() {
    if (!error_.empty()) {
        XToken token;
        token.kind = XTokenKind::Error;
        return token;
    }
    return form_ == Form::Text ? NextText() : NextBinary();
}

XToken XTokenizer::NextText() {
    const uint8_t* data = body_.data();
    size_t size = body_.size();
    XToken token;
    for (;;) {
        while (position_ < size && (data[position_] == ' ' || data[position_] == '\t' || data[position_] == '\r' ||
                                    data[position_] == '\n' || data[position_] == '\f' || data[position_] == '\v'))
            ++position_;
        if (position_ >= size) return token;  // End
        uint8_t c = data[position_];
        // The comment's newline is left for the blank skip of the next round, and the loop repeats
        // because another comment may follow. A single slash starts no comment and ends in the
        // unexpected-character error below.
        bool comment = c == '#' || (c == '/' && position_ + 1 < size && data[position_ + 1] == '/');
        if (!comment) break;
        while (position_ < size && data[position_] != '\n') ++position_;
    }
    uint8_t c = data[position_];
    switch (c) {
    case '{': ++position_; token.kind = XTokenKind::OpenBrace; return token;
    case '}': ++position_; token.kind = XTokenKind::CloseBrace; return token;
    case ',': ++position_; token.kind = XTokenKind::Comma; return token;
    case ';': ++position_; token.kind = XTokenKind::Semicolon; return token;
    case '[': case ']': case '(': case ')':
        ++position_;
        token.kind = XTokenKind::Other;
        return token;
    case '<': {
        // At most 64 characters may stand between the angles, so a stray '<' fails early instead
        // of swallowing text up to a distant '>'. The characters are neither checked nor kept.
        size_t end = position_ + 1;
        while (end < size && end - position_ <= 64 && data[end] != '>') ++end;
        if (end >= size || data[end] != '>') return Fail("unterminated GUID");
        position_ = end + 1;
        token.kind = XTokenKind::Guid;
        return token;
    }
    case '"': {
        // There are no escapes: the next quote ends the string, and comment signs or line breaks
        // before it belong to the text.
        size_t end = position_ + 1;
        while (end < size && data[end] != '"') ++end;
        if (end >= size) return Fail("unterminated string");
        if (end - position_ - 1 > kMaxXNameLength) return Fail("string too long");
        token.kind = XTokenKind::String;
        token.text = std::string_view(reinterpret_cast<const char*>(data) + position_ + 1, end - position_ - 1);
        position_ = end + 1;
        return token;
    }
    default: break;
    }
    if (!IsWordChar(c)) return Fail("unexpected character " + std::to_string(static_cast<unsigned>(c)));
    size_t end = position_;
    while (end < size && IsWordChar(data[end])) ++end;
    std::string_view word(reinterpret_cast<const char*>(data) + position_, end - position_);
    if (word.size() > kMaxXNameLength) return Fail("name too long");
    position_ = end;
    // The integer parse comes first, then the double, and either must use up the whole word. 12
    // gives Integer; 1.5 stops the integer parse at the point and gives Float; 9223372036854775808
    // overflows int64_t and gives Float; 3abc fits neither and falls through to a name.
    if (LooksNumeric(word)) {
        // from_chars takes a leading minus but no plus.
        std::string_view digits = word[0] == '+' ? word.substr(1) : word;
        int64_t integer = 0;
        auto [ip, iec] = std::from_chars(digits.data(), digits.data() + digits.size(), integer);
        if (iec == std::errc() && ip == digits.data() + digits.size()) {
            token.kind = XTokenKind::Integer;
            token.integer = integer;
            token.number = static_cast<double>(integer);
            return token;
        }
        double number = 0.0;
        auto [fp, fec] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
        if (fp == digits.data() + digits.size() && (fec == std::errc() || fec == std::errc::result_out_of_range)) {
            token.kind = XTokenKind::Float;
            token.number = number;
            return token;
        }
    }
    // Only the exact lower-case word counts. Type words such as DWORD come out as Name here, but
    // as Other from the binary form.
    token.kind = word == "template" ? XTokenKind::Template : XTokenKind::Name;
    token.text = word;
    return token;
}

bool XTokenizer::ReadU16(uint32_t& value) {
    // position_ never passes the body's size, so the subtraction cannot wrap. On false, neither
    // value nor position_ has changed.
    if (body_.size() - position_ < 2) return false;
    value = static_cast<uint32_t>(body_[position_]) | (static_cast<uint32_t>(body_[position_ + 1]) << 8);
    position_ += 2;
    return true;
}

bool XTokenizer::ReadU32(uint32_t& value) {
    if (body_.size() - position_ < 4) return false;
    const uint8_t* p = body_.data() + position_;
    // Shifts put the low byte first whatever the host's byte order: hex bytes 10 27 00 00 give
    // 10000.
    value = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
            (static_cast<uint32_t>(p[3]) << 24);
    position_ += 4;
    return true;
}

XToken XTokenizer::NextBinary() {
  for (;;) {
    XToken token;
    // An unfinished list goes first, because position_ then stands inside its numbers and not at a
    // token number. The size of the whole list was checked when its count was read, so these reads
    // need no check of their own.
    if (listLeft_ > 0) {
        --listLeft_;
        if (listIsFloat_) {
            token.kind = XTokenKind::Float;
            if (doubleFloats_) {
                double value;
                // memcpy, because the number may start at an address that is not aligned for its
                // type.
                std::memcpy(&value, body_.data() + position_, 8);
                position_ += 8;
                token.number = value;
            } else {
                float value;
                std::memcpy(&value, body_.data() + position_, 4);
                position_ += 4;
                token.number = value;
            }
        } else {
            uint32_t value = 0;
            ReadU32(value);
            token.kind = XTokenKind::Integer;
            // The 32 bits are widened as unsigned: FFFFFFFF becomes 4294967295, not -1.
            token.integer = value;
            token.number = value;
        }
        return token;
    }
    if (position_ >= body_.size()) return token;  // End
    uint32_t id = 0;
    if (!ReadU16(id)) return Fail("truncated token");
    switch (id) {
    case kTokName:
    case kTokString: {
        uint32_t count = 0;
        if (!ReadU32(count)) return Fail("truncated name");
        if (count > kMaxXNameLength) return Fail("name too long");
        if (body_.size() - position_ < count) return Fail("truncated name");
        token.text = std::string_view(reinterpret_cast<const char*>(body_.data()) + position_, count);
        position_ += count;
        if (id == kTokName) {
            token.kind = XTokenKind::Name;
            return token;
        }
        // The separator after a string is consumed with it and yields no token of its own, whereas
        // the text form hands it out as a separate Comma or Semicolon.
        uint32_t terminator = 0;
        if (!ReadU16(terminator) || (terminator != kTokComma && terminator != kTokSemicolon))
            return Fail("string without terminator");
        token.kind = XTokenKind::String;
        return token;
    }
    case kTokInteger: {
        uint32_t value = 0;
        if (!ReadU32(value)) return Fail("truncated integer");
        token.kind = XTokenKind::Integer;
        token.integer = value;
        token.number = value;
        return token;
    }
    case kTokGuid:
        if (body_.size() - position_ < 16) return Fail("truncated GUID");
        position_ += 16;
        token.kind = XTokenKind::Guid;
        return token;
    case kTokIntegerList:
    case kTokFloatList: {
        uint32_t count = 0;
        if (!ReadU32(count)) return Fail("truncated list");
        // The product is taken in 64 bits so that a huge count cannot wrap past the check:
        // 0x20000000 doubles need 4294967296 bytes, which would be 0 in 32 bits.
        uint64_t width = id == kTokFloatList && doubleFloats_ ? 8 : 4;
        if (static_cast<uint64_t>(count) * width > body_.size() - position_) return Fail("truncated list");
        listLeft_ = count;
        listIsFloat_ = id == kTokFloatList;
        continue;  // hand out the first number, or read on after an empty list
    }
    case kTokOpenBrace: token.kind = XTokenKind::OpenBrace; return token;
    case kTokCloseBrace: token.kind = XTokenKind::CloseBrace; return token;
    case kTokComma: token.kind = XTokenKind::Comma; return token;
    case kTokSemicolon: token.kind = XTokenKind::Semicolon; return token;
    case kTokTemplate: token.kind = XTokenKind::Template; return token;
    case kTokOpenParen: case kTokCloseParen: case kTokOpenBracket: case kTokCloseBracket:
    case kTokOpenAngle: case kTokCloseAngle: case kTokDot:
        token.kind = XTokenKind::Other;
        return token;
    default:
        if (id >= kTokFirstKeyword && id <= kTokLastKeyword) {
            token.kind = XTokenKind::Other;
            return token;
        }
        return Fail("unknown binary token " + std::to_string(id));
    }
  }
}
