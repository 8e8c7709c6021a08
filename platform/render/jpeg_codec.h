#pragma once
// JPEG pictures through libjpeg: decoding of greyscale and colour pictures, and encoding
// (for tests and screenshots). libjpeg reports errors by a long jump; here it only ever
// jumps over C frames and frames without destructors, and every error becomes a failure
// with libjpeg's message. A picture that ends early is decoded as far as it goes.

#include "platform/render/image.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>

std::optional<Image> DecodeJpeg(std::span<const uint8_t> bytes, std::string* error = nullptr);
bool EncodeJpeg(const Image& image, int quality, std::string& out, std::string* error = nullptr);
bool IsJpeg(std::span<const uint8_t> bytes);
