#pragma once
// The tokens of an .x file body, from its text form or its binary form, as one stream.
// Numbers of a binary list come out one token each, so readers never see how a writer
// grouped them. Names and strings are views into the body, which must outlive the
// tokenizer. Every read is bounded by the body; a malformed token ends the stream with an
// Error token.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

enum class XTokenKind : uint8_t {
    End,
    Error,
    Name,
    String,
    Integer,  // integer and number are both set
    Float,
    Guid,
    OpenBrace,
    CloseBrace,
    Comma,
    Semicolon,
    Template,
    Other,  // brackets, parentheses, angles, dots and type keywords (template declarations)
};

struct XToken {
    XTokenKind kind = XTokenKind::End;
    std::string_view text;  // Name and String
    int64_t integer = 0;
    double number = 0.0;
};

class XTokenizer {
public:
    enum class Form { Text, Binary };
    // doubleFloats: binary float lists hold 8-byte doubles (header float size 0064).
    XTokenizer(std::span<const uint8_t> body, Form form, bool doubleFloats);

    XToken Next();
    // Bytes not yet read (the numbers of a binary list not yet handed out included).
    size_t Remaining() const { return body_.size() - position_; }
    const std::string& ErrorText() const { return error_; }

private:
    XToken NextText();
    XToken NextBinary();
    XToken Fail(std::string reason);
    bool ReadU16(uint32_t& value);
    bool ReadU32(uint32_t& value);

    std::span<const uint8_t> body_;
    size_t position_ = 0;
    Form form_;
    bool doubleFloats_;
    // A binary integer or float list being handed out one number at a time.
    uint32_t listLeft_ = 0;
    bool listIsFloat_ = false;
    std::string error_;
};
