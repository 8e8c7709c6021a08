/*
 * Decodes JPEG bytes into BGRA pictures and encodes such pictures again through libjpeg. The
 * public functions check their input and own the picture, the output buffer and the failure
 * record, then pass pointers to RunDecode or RunEncode, which make the libjpeg calls. A libjpeg
 * error reaches OnErrorExit, which stores the message and jumps back to the setjmp of the running
 * function. That function destroys the libjpeg object and returns false, and its caller turns the
 * stored message into the error text.
 */
#include "platform/render/jpeg_codec.h"

#include <cstdio>
#include <jpeglib.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Decoding stops after this many scans of a progressive picture (a few dozen is normal;
// thousands only serve to make decoding slow).
constexpr int kMaxScans = 200;

// Carries the jump target and the message from a callback to the function that called setjmp; the
// jump is valid only while that function is still running.
struct JpegFailure {
    jpeg_error_mgr manager;  // first member: libjpeg hands back a pointer to it
    jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// libjpeg requires that error_exit does not return, so the message is formatted first and the long
// jump comes last.
void OnErrorExit(j_common_ptr info) {
    auto* failure = reinterpret_cast<JpegFailure*>(info->err);
    (*info->err->format_message)(info, failure->message);
    std::longjmp(failure->jump, 1);
}

// Drops the warnings that libjpeg would otherwise print to stderr; work goes on after them.
void OnOutputMessage(j_common_ptr) {}

struct ScanLimit {
    jpeg_progress_mgr manager;
};

// libjpeg calls this again and again while it works, so a decode can be ended midway: scan 200 is
// still accepted, scan 201 fails.
void OnProgress(j_common_ptr info) {
    if (!info->is_decompressor) return;
    auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
    if (decompress->input_scan_number > kMaxScans) {
        auto* failure = reinterpret_cast<JpegFailure*>(info->err);
        std::snprintf(failure->message, sizeof failure->message, "JPEG picture has too many scans");
        std::longjmp(failure->jump, 1);
    }
}

// Every libjpeg call of a decode happens inside this function. Between its setjmp and any
// long jump there are only libjpeg's frames and the callbacks above; the picture and the
// row table belong to the caller.
bool RunDecode(const uint8_t* data, size_t size, JpegFailure* failure, ScanLimit* limit, jpeg_decompress_struct* info,
               Image* image) {
    std::memset(info, 0, sizeof *info);
    info->err = jpeg_std_error(&failure->manager);
    // jpeg_std_error fills in the default handlers, so the replacements must come after it.
    failure->manager.error_exit = OnErrorExit;
    failure->manager.output_message = OnOutputMessage;
    // Gives 0 now and 1 after a callback's jump. It has to come before jpeg_create_decompress,
    // which can itself report an error.
    if (setjmp(failure->jump)) {
        jpeg_destroy_decompress(info);
        return false;
    }
    jpeg_create_decompress(info);
    // jpeg_create_decompress clears most of the struct, so the progress hook and the memory limit
    // can only be set after it.
    limit->manager.progress_monitor = OnProgress;
    info->progress = &limit->manager;
    info->mem->max_memory_to_use = 512L << 20;
    jpeg_mem_src(info, data, static_cast<unsigned long>(size));
    jpeg_read_header(info, TRUE);
    if (!ImageSizeAllowed(info->image_width, info->image_height)) {
        std::snprintf(failure->message, sizeof failure->message, "JPEG picture too large");
        jpeg_destroy_decompress(info);
        return false;
    }
    // jpeg_read_header chooses a default output format, so this must stand between it and
    // jpeg_start_decompress.
    info->out_color_space = JCS_EXT_BGRA;
    jpeg_start_decompress(info);
    // The rows below are sized for 4 bytes a pixel and the checked dimensions; any other output
    // would not fit them.
    if (info->output_components != 4 || info->output_width != info->image_width ||
        info->output_height != info->image_height) {
        std::snprintf(failure->message, sizeof failure->message, "unexpected JPEG output format");
        jpeg_destroy_decompress(info);
        return false;
    }
    image->width = info->output_width;
    image->height = info->output_height;
    image->hasAlpha = false;
    image->bgra.assign(static_cast<size_t>(image->width) * image->height * 4, 0);
    // jpeg_read_scanlines advances output_scanline, which both selects the next row and ends the
    // loop.
    while (info->output_scanline < info->output_height) {
        JSAMPROW row = image->bgra.data() + static_cast<size_t>(info->output_scanline) * image->width * 4;
        if (jpeg_read_scanlines(info, &row, 1) != 1) break;
    }
    jpeg_finish_decompress(info);
    jpeg_destroy_decompress(info);
    // Byte 3 of each pixel is its alpha; this makes the picture opaque, in line with hasAlpha
    // being false.
    for (size_t i = 3; i < image->bgra.size(); i += 4) image->bgra[i] = 0xFF;
    return true;
}

bool RunEncode(const Image* image, int quality, JpegFailure* failure, jpeg_compress_struct* info, unsigned char** buffer,
               unsigned long* length) {
    std::memset(info, 0, sizeof *info);
    info->err = jpeg_std_error(&failure->manager);
    failure->manager.error_exit = OnErrorExit;
    failure->manager.output_message = OnOutputMessage;
    if (setjmp(failure->jump)) {
        jpeg_destroy_compress(info);
        return false;
    }
    jpeg_create_compress(info);
    // With a null *buffer libjpeg allocates the output itself and enlarges it as needed; the final
    // address and length are set by jpeg_finish_compress.
    jpeg_mem_dest(info, buffer, length);
    info->image_width = image->width;
    info->image_height = image->height;
    info->input_components = 4;
    info->in_color_space = JCS_EXT_BGRA;
    // The defaults depend on in_color_space and would overwrite the quality, so the call belongs
    // between the two.
    jpeg_set_defaults(info);
    jpeg_set_quality(info, quality, TRUE);
    jpeg_start_compress(info, TRUE);
    while (info->next_scanline < info->image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(image->bgra.data() + static_cast<size_t>(info->next_scanline) * image->width * 4);
        jpeg_write_scanlines(info, &row, 1);
    }
    jpeg_finish_compress(info);
    jpeg_destroy_compress(info);
    return true;
}

}  // namespace

// Tests for the start-of-image marker FF D8 and the FF that opens the next marker.
bool IsJpeg(std::span<const uint8_t> bytes) {
    return bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}

std::optional<Image> DecodeJpeg(std::span<const uint8_t> bytes, std::string* error) {
    if (!IsJpeg(bytes)) {
        if (error) *error = "not a JPEG file";
        return std::nullopt;
    }
    // Zeroed so that an empty message can be told from one that a callback wrote.
    JpegFailure failure{};
    ScanLimit limit{};
    jpeg_decompress_struct info;
    Image image;
    if (!RunDecode(bytes.data(), bytes.size(), &failure, &limit, &info, &image)) {
        if (error) *error = failure.message[0] ? failure.message : "cannot decode JPEG";
        return std::nullopt;
    }
    return image;
}

bool EncodeJpeg(const Image& image, int quality, std::string& out, std::string* error) {
    out.clear();
    // The size must match exactly, because RunEncode finds its rows from width and height alone.
    if (image.width == 0 || image.height == 0 || image.bgra.size() != static_cast<size_t>(image.width) * image.height * 4) {
        if (error) *error = "empty picture";
        return false;
    }
    JpegFailure failure{};
    jpeg_compress_struct info;
    unsigned char* buffer = nullptr;
    unsigned long length = 0;
    bool ok = RunEncode(&image, quality, &failure, &info, &buffer, &length);
    if (ok) out.assign(reinterpret_cast<const char*>(buffer), length);
    else if (error) *error = failure.message;
    // The memory came from malloc inside libjpeg, so it is released with free and not delete.
    std::free(buffer);
    return ok;
}
