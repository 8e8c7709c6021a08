#pragma once
// Little-endian packing of the protocol's fields: a writer that appends and a reader over
// a bounded byte range. The reader never reads past its end; it remembers an overrun.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

class ByteWriter {
public:
    explicit ByteWriter(std::vector<uint8_t>& out) : out_(out) {}

    void U8(uint8_t v) { out_.push_back(v); }
    void U16(uint16_t v) {
        out_.push_back(static_cast<uint8_t>(v));
        out_.push_back(static_cast<uint8_t>(v >> 8));
    }
    void U32(uint32_t v) {
        for (int i = 0; i < 4; ++i) out_.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    void U64(uint64_t v) {
        for (int i = 0; i < 8; ++i) out_.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
    void F32(float v) { U32(std::bit_cast<uint32_t>(v)); }
    void F64(double v) { U64(std::bit_cast<uint64_t>(v)); }
    // A text field of width bytes: at most width - 1 characters, the rest zero.
    void Text(std::string_view text, size_t width) {
        size_t n = text.size() < width ? text.size() : width - 1;
        for (size_t i = 0; i < width; ++i) out_.push_back(i < n ? static_cast<uint8_t>(text[i]) : 0);
    }

private:
    std::vector<uint8_t>& out_;
};

class ByteReader {
public:
    ByteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    uint8_t U8() {
        if (!Has(1)) return 0;
        return data_[pos_++];
    }
    uint16_t U16() {
        if (!Has(2)) return 0;
        uint16_t v = static_cast<uint16_t>(data_[pos_] | (data_[pos_ + 1] << 8));
        pos_ += 2;
        return v;
    }
    uint32_t U32() {
        if (!Has(4)) return 0;
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(data_[pos_ + i]) << (8 * i);
        pos_ += 4;
        return v;
    }
    uint64_t U64() {
        if (!Has(8)) return 0;
        uint64_t v = 0;
        for (int i = 0; i < 8; ++i) v |= static_cast<uint64_t>(data_[pos_ + i]) << (8 * i);
        pos_ += 8;
        return v;
    }
    int32_t I32() { return static_cast<int32_t>(U32()); }
    float F32() { return std::bit_cast<float>(U32()); }
    double F64() { return std::bit_cast<double>(U64()); }
    // A text field of width bytes; false (nothing taken but the bytes) when it holds no NUL.
    bool Text(size_t width, std::string& out) {
        if (!Has(width)) return false;
        const uint8_t* begin = data_ + pos_;
        pos_ += width;
        for (size_t i = 0; i < width; ++i) {
            if (begin[i] == 0) {
                out.assign(reinterpret_cast<const char*>(begin), i);
                return true;
            }
        }
        return false;
    }

    bool Overrun() const { return overrun_; }
    size_t Position() const { return pos_; }

private:
    bool Has(size_t n) {
        if (overrun_ || size_ - pos_ < n) {
            overrun_ = true;
            return false;
        }
        return true;
    }

    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
    bool overrun_ = false;
};
