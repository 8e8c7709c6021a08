/*
 * Turns recording entries into bytes and back. An entry is one type byte and a payload whose size
 * is fixed by the type, with numbers little-endian. RecEntry::Write sends the type and then what
 * Encode packs; RecEntry::Read fetches a whole payload and hands it to Decode. The Encode and
 * Decode of an entry must therefore name the same fields in the same order and add up to its size
 * in kPayloadSizes. Decoding a frame header also reaches outside the entry, into ControlChannels.
 */
#include "app/recording/rec_entries.h"

#include "input/control_channels.h"
#include "model/globals.h"

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>

namespace {

// Payload bytes, indexed by type code. 520 is two path fields; 104 is a matrix (64), a time (8)
// and four channels (32); 69 is a matrix, a number (4) and a flag (1); 36 is three vectors of 12.
// A changed size would put the reader out of step with files already recorded.
constexpr size_t kPayloadSizes[] = {0, 4, 520, 104, 69, 36, 63};
constexpr size_t kPathField = 260;

// Little-endian packing of the payload fields.
class Packer {
public:
    // The size is a reservation and no limit: it spares reallocations, while the fields packed
    // decide the length.
    explicit Packer(size_t size) { bytes_.reserve(size); }
    void U8(uint8_t v) { bytes_.push_back(v); }
    void U32(uint32_t v) {
        // The lowest byte goes first whatever the machine's own order: 0x01020304 is stored as 04
        // 03 02 01.
        for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    void U64(uint64_t v) {
        for (int i = 0; i < 8; ++i) bytes_.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
    void F32(float v) {
        uint32_t bits;
        // Copies the bit pattern without converting the number: 1.0f is 0x3F800000 and is stored
        // as 00 00 80 3F.
        std::memcpy(&bits, &v, 4);
        U32(bits);
    }
    void F64(double v) {
        uint64_t bits;
        std::memcpy(&bits, &v, 8);
        U64(bits);
    }
    void Vec(const Vector3& v) {
        F32(v.x), F32(v.y), F32(v.z);
    }
    void Mat(const Matrix& m) {
        for (int i = 0; i < 16; ++i) F32(m.Data()[i]);
    }
    void Path(const std::string& path) {
        // A path of 10 characters gives 10 bytes and 250 zeros. kRecPathLimit must not exceed
        // kPathField, or the unsigned padding count below would wrap round.
        const size_t length = std::min(path.size(), kRecPathLimit);
        bytes_.insert(bytes_.end(), path.begin(), path.begin() + static_cast<std::ptrdiff_t>(length));
        bytes_.insert(bytes_.end(), kPathField - length, 0);
    }
    // Moves the bytes out, so a Packer serves for one payload.
    std::vector<uint8_t> Take() { return std::move(bytes_); }

private:
    std::vector<uint8_t> bytes_;
};

// Reads the fields of a payload whose size the caller has checked.
class Unpacker {
public:
    explicit Unpacker(const uint8_t* bytes) : p_(bytes) {}
    uint8_t U8() { return *p_++; }
    uint32_t U32() {
        uint32_t v = 0;
        // Widened before the shift: a plain uint8_t would become a signed int, which a high byte
        // such as 0xFF shifted by 24 overflows.
        for (int i = 0; i < 4; ++i) v |= uint32_t {p_[i]} << (8 * i);
        p_ += 4;
        return v;
    }
    uint64_t U64() {
        uint64_t v = 0;
        for (int i = 0; i < 8; ++i) v |= uint64_t {p_[i]} << (8 * i);
        p_ += 8;
        return v;
    }
    int32_t I32() { return static_cast<int32_t>(U32()); }
    float F32() {
        const uint32_t bits = U32();
        float v;
        std::memcpy(&v, &bits, 4);
        return v;
    }
    double F64() {
        const uint64_t bits = U64();
        double v;
        std::memcpy(&v, &bits, 8);
        return v;
    }
    Vector3 Vec() {
        Vector3 v;
        // The comma operator fixes the order x, y, z, which must match Packer::Vec.
        v.x = F32(), v.y = F32(), v.z = F32();
        return v;
    }
    Matrix Mat() {
        Matrix m;
        for (int i = 0; i < 16; ++i) m.Data()[i] = F32();
        return m;
    }
    std::string Path() {
        const char* field = reinterpret_cast<const char*>(p_);
        // Moves on by the full field however short the name is; strnlen keeps the name inside the
        // field when no zero ends it.
        p_ += kPathField;
        return std::string(field, strnlen(field, kPathField));
    }

private:
    const uint8_t* p_;
};

// One write of all bytes (retried only when interrupted).
bool WriteAll(int fd, const uint8_t* data, size_t size) {
    if (fd < 0) return false;
    // The system may take fewer bytes than asked: if 60 of 104 are written, the loop goes on with
    // the remaining 44.
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

bool ReadAll(int fd, uint8_t* data, size_t size) {
    if (fd < 0) return false;
    while (size > 0) {
        const ssize_t got = ::read(fd, data, size);
        if (got < 0 && errno == EINTR) continue;
        // A result of 0 is the end of the file, so a payload cut short counts as a failure.
        if (got <= 0) return false;
        data += got;
        size -= static_cast<size_t>(got);
    }
    return true;
}

double ChannelValue(int channel) {
    // A channel without a variable is recorded as 0.
    const auto& variable = ControlChannels[channel];
    return variable ? variable->ReadValue() : 0.0;
}

}  // namespace

size_t RecPayloadSize(int type) {
    return type >= 0 && type < static_cast<int>(std::size(kPayloadSizes)) ? kPayloadSizes[type] : 0;
}

bool RecEntry::Write(int fd) {
    type = TypeCode();
    // Type 0 is refused before anything is written. A later failure can leave the type byte or
    // part of the payload in the file.
    if (type == 0) return false;
    const std::vector<uint8_t> payload = Encode();
    return WriteAll(fd, &type, 1) && WriteAll(fd, payload.data(), payload.size());
}

bool RecEntry::Read(int fd) {
    // The type byte is not read here: the caller must have consumed it to choose the class. Decode
    // runs on a complete payload, so a short read leaves the entry's fields as they were.
    const size_t size = RecPayloadSize(TypeCode());
    if (size == 0) return false;
    std::vector<uint8_t> payload(size);
    if (!ReadAll(fd, payload.data(), size)) return false;
    type = TypeCode();
    Decode(payload.data());
    return true;
}

std::vector<uint8_t> RecMainHeader::Encode() const {
    Packer out(4);
    out.I32(value);
    return out.Take();
}

void RecMainHeader::Decode(const uint8_t* payload) { value = Unpacker(payload).I32(); }

RecHeader::RecHeader(std::string scene, std::string model) : scenePath(std::move(scene)), modelPath(std::move(model)) {
    // Cut as Packer::Path would cut it, so that the entry in memory equals the one read back.
    if (scenePath.size() > kRecPathLimit) scenePath.resize(kRecPathLimit);
    if (modelPath.size() > kRecPathLimit) modelPath.resize(kRecPathLimit);
}

std::vector<uint8_t> RecHeader::Encode() const {
    Packer out(2 * kPathField);
    out.Path(scenePath);
    out.Path(modelPath);
    return out.Take();
}

void RecHeader::Decode(const uint8_t* payload) {
    Unpacker in(payload);
    scenePath = in.Path();
    modelPath = in.Path();
}

// The first of the four values comes from channel 5 when ShowAux1AsThrottleFlag is set, otherwise
// from channel 0. The file does not tell which, and Decode gives it to channel 0 in both cases.
RecFrameHeader::RecFrameHeader(const Matrix& view, double clock)
    : RecFrameHeader(view, clock,
                     {ChannelValue(ShowAux1AsThrottleFlag != 0 ? 5 : 0), ChannelValue(1), ChannelValue(2),
                      ChannelValue(3)}) {}

RecFrameHeader::RecFrameHeader(const Matrix& view, double clock, const std::array<double, 4>& values)
    : viewMatrix(view), time(clock), channels(values) {}

std::vector<uint8_t> RecFrameHeader::Encode() const {
    Packer out(104);
    out.Mat(viewMatrix);
    out.F64(time);
    for (double value : channels) out.F64(value);
    return out.Take();
}

void RecFrameHeader::Decode(const uint8_t* payload) {
    Unpacker in(payload);
    viewMatrix = in.Mat();
    time = in.F64();
    for (size_t i = 0; i < channels.size(); ++i) {
        const double value = in.F64();
        // A damaged file can hold NaN or infinity; 0 is used instead, so neither reaches a control
        // channel.
        channels[i] = std::isfinite(value) ? value : 0.0;
        if (ControlChannels[i]) ControlChannels[i]->PlaybackValue = channels[i];
    }
}

std::vector<uint8_t> RecMesh::Encode() const {
    Packer out(69);
    out.Mat(worldMatrix);
    out.I32(objectNumber);
    out.U8(shadow);
    return out.Take();
}

void RecMesh::Decode(const uint8_t* payload) {
    Unpacker in(payload);
    worldMatrix = in.Mat();
    objectNumber = in.I32();
    shadow = in.U8();
}

std::vector<uint8_t> RecListener::Encode() const {
    Packer out(36);
    out.Vec(front);
    out.Vec(position);
    out.Vec(velocity);
    return out.Take();
}

void RecListener::Decode(const uint8_t* payload) {
    Unpacker in(payload);
    front = in.Vec();
    position = in.Vec();
    velocity = in.Vec();
}

std::vector<uint8_t> RecSound::Encode() const {
    Packer out(63);
    out.I32(soundIndex);
    // The loops follow the array sizes of the state, which together with the 4 bytes of the index
    // must come to 63; enlarging one of them changes the file format.
    for (int32_t value : state.values) out.I32(value);
    for (const auto& vector : state.vectors)
        for (float value : vector) out.F32(value);
    for (uint8_t flag : state.flags) out.U8(flag);
    return out.Take();
}

void RecSound::Decode(const uint8_t* payload) {
    Unpacker in(payload);
    soundIndex = in.I32();
    for (int32_t& value : state.values) value = in.I32();
    for (auto& vector : state.vectors)
        for (float& value : vector) value = in.F32();
    for (uint8_t& flag : state.flags) flag = in.U8();
}
