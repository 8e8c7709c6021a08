#pragma once
// The entries of a flight recording (".rec"). A recording is a plain sequence of entries:
// one type byte (1 to 6) followed at once by the payload of that type, packed,
// little-endian, float single and double precision. No count, index or trailer.
//
//   1 main header   4 bytes   int32 -1
//   2 header      520 bytes   scene path, flown model path (char[260] each, NUL-ended)
//   3 frame header 104 bytes  view matrix float[16], time double, four channels double
//   4 mesh         69 bytes   world matrix float[16], object number int32, shadow uint8
//   5 listener     36 bytes   front, position, velocity (float[3] each)
//   6 sound        63 bytes   sound index int32, frequency, volume, inside and outside
//                             cone angle, cone outside volume (int32 each), position,
//                             velocity, cone orientation (float[3] each), on, off, looping
//
// Write puts the type byte and the payload with one write each; Read takes the payload
// with one read.

#include "expr/participant_slot.h"
#include "platform/math/math3d.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum RecEntryType : uint8_t {
    kRecMainHeader = 1,
    kRecHeader = 2,
    kRecFrameHeader = 3,
    kRecMesh = 4,
    kRecListener = 5,
    kRecSound = 6,
};

// Payload bytes of each type (index 0 and unknown types: none).
size_t RecPayloadSize(int type);

// Room of a header path, without its terminating NUL.
constexpr size_t kRecPathLimit = 259;

class RecEntry {
public:
    virtual ~RecEntry() = default;
    // Stores the type code, writes the type byte and then the payload. False when a write
    // fell short (or the descriptor is not open).
    virtual bool Write(int fd);
    // Reads the whole payload. False when the file ended before the payload did.
    virtual bool Read(int fd);

    uint8_t type = 0;

    // The entry's type code and payload bytes.
    virtual uint8_t TypeCode() const { return 0; }
    virtual std::vector<uint8_t> Encode() const { return {}; }
    // Takes the fields from a payload of RecPayloadSize(TypeCode()) bytes.
    virtual void Decode(const uint8_t* payload) { (void)payload; }
};

class RecMainHeader final : public RecEntry {
public:
    uint8_t TypeCode() const override { return kRecMainHeader; }
    std::vector<uint8_t> Encode() const override;
    void Decode(const uint8_t* payload) override;

    int32_t value = -1;
};

class RecHeader final : public RecEntry {
public:
    RecHeader() = default;
    // Paths longer than kRecPathLimit are cut to it.
    RecHeader(std::string scenePath, std::string modelPath);
    uint8_t TypeCode() const override { return kRecHeader; }
    std::vector<uint8_t> Encode() const override;
    // Each path up to its first NUL within its 260 bytes (all 260 when there is none).
    void Decode(const uint8_t* payload) override;

    std::string scenePath;
    std::string modelPath;  // "" when no flown model is named
};

class RecFrameHeader final : public RecEntry {
public:
    RecFrameHeader() = default;
    // Takes the four channel values itself: control channel 0 (channel 5, "_Aux1", while
    // ShowAux1AsThrottleFlag is set), 1, 2 and 3 as the expressions read them.
    RecFrameHeader(const Matrix& viewMatrix, double time);
    RecFrameHeader(const Matrix& viewMatrix, double time, const std::array<double, 4>& channels);
    uint8_t TypeCode() const override { return kRecFrameHeader; }
    std::vector<uint8_t> Encode() const override;
    // Keeps the view matrix and time; hands the four channel values to the playback values
    // of control channels 0 to 3 (a value that is not a finite number plays back as 0).
    void Decode(const uint8_t* payload) override;

    Matrix viewMatrix;
    double time = 0.0;
    std::array<double, 4> channels{};
};

class RecMesh final : public RecEntry {
public:
    RecMesh() = default;
    RecMesh(const Matrix& worldMatrix, int32_t objectNumber, uint8_t shadow)
        : worldMatrix(worldMatrix), objectNumber(objectNumber), shadow(shadow) {}
    uint8_t TypeCode() const override { return kRecMesh; }
    std::vector<uint8_t> Encode() const override;
    void Decode(const uint8_t* payload) override;

    Matrix worldMatrix;
    int32_t objectNumber = 0;
    uint8_t shadow = 0;
};

class RecListener final : public RecEntry {
public:
    RecListener() = default;
    RecListener(const Vector3& front, const Vector3& position, const Vector3& velocity)
        : front(front), position(position), velocity(velocity) {}
    uint8_t TypeCode() const override { return kRecListener; }
    std::vector<uint8_t> Encode() const override;
    void Decode(const uint8_t* payload) override;

    Vector3 front, position, velocity;
};

class RecSound final : public RecEntry {
public:
    RecSound() = default;
    RecSound(int32_t soundIndex, const ReceivedSoundState& state) : soundIndex(soundIndex), state(state) {}
    uint8_t TypeCode() const override { return kRecSound; }
    std::vector<uint8_t> Encode() const override;
    void Decode(const uint8_t* payload) override;

    int32_t soundIndex = 0;
    ReceivedSoundState state;  // frequency ... cone outside volume, the vectors, the flags
};
