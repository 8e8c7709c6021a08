// The transmitter frame decoder on its own channel table: the frame rules, streams cut
// into reads of any size, and random streams against a plain model of the rules.

#include "input/transmitter_decoder.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <vector>

namespace {

// The tests feed byte streams to TransmitterFrameDecoder and compare the whole channel table and
// the count with values written out by hand or computed by ModelDecoder. The decoder writes into a
// Table that the test owns, so results are read from there after Decode returns. Stored values are
// a byte divided by 255, so a slot still holding the negative marker shows that nothing was
// written to it.
constexpr float kUntouched = -7.0f;  // a value the decoder can never store

// Declare it before the decoder that uses it: the decoder works on these atomics through a span
// and the count passed in, and must not outlive them.
struct Table {
    std::array<std::atomic<float>, kTransmitterChannelCount> values;
    std::atomic<int32_t> count{0};

    explicit Table(int32_t initialCount = 0) : count(initialCount) {
        for (auto& value : values) value = kUntouched;
    }
    TransmitterChannelTable Span() { return TransmitterChannelTable(values); }
    // Atomics cannot be copied or compared as an array, so each is loaded by itself. That gives a
    // consistent picture only because decoding runs on the same thread.
    std::vector<float> Snapshot() const {
        std::vector<float> out;
        for (const auto& value : values) out.push_back(value.load());
        return out;
    }
};

float Byte(int b) { return static_cast<float>(b) / 255.0f; }

// The decoding rules written out plainly, as the reference for long streams.
struct ModelDecoder {
    std::vector<float> values = std::vector<float>(kTransmitterChannelCount, kUntouched);
    int32_t count = 0;
    bool expectingCount = false;
    int next = 0;

    // For 1, 5, 10, 20, 1, 3, 30 the second header resets next to 0, so 30 replaces 10 in channel
    // 1 while 20 stays in channel 2.
    void Feed(uint8_t b) {
        // Tested before the sync byte, so 1, 1 means a count of 1 and not two headers.
        if (expectingCount) {
            expectingCount = false;
            // Kept even when out of range: after 1, 40 the channel bytes are dropped until another
            // header brings a count of 1 to 32.
            count = b;
            next = 0;
        } else if (b == 1) {
            expectingCount = true;
        } else if (count >= 1 && count <= 32 && next < 32) {
            // The count only decides whether bytes are stored, not how many: under a count of 4,
            // six bytes fill six channels. Only the table's end stops them.
            values[static_cast<size_t>(next++)] = static_cast<float>(b) / 255.0f;
        }
    }
};

struct FrameCase {
    const char* name;
    int32_t initialCount;
    std::vector<uint8_t> stream;
    std::vector<float> firstChannels;  // expected channels 1.., the rest stay untouched
    int32_t count;
};

TEST(TransmitterFrameDecoder, FrameRules) {
    std::vector<uint8_t> longFrame = {1, 32};
    // The values start at 2 because a 1 would begin a new frame. Of the 40 bytes, the last eight
    // find no slot.
    for (int i = 0; i < 40; ++i) longFrame.push_back(static_cast<uint8_t>(i + 2));
    std::vector<float> longValues;
    for (int i = 0; i < 32; ++i) longValues.push_back(Byte(i + 2));

    const FrameCase cases[] = {
        {"three channels of eight", 0, {1, 8, 0, 255, 128}, {0.0f, 1.0f, Byte(128)}, 8},
        {"count 0 ignores channel bytes", 0, {1, 0, 10, 20}, {}, 0},
        {"count 33 ignores channel bytes", 0, {1, 33, 10, 20}, {}, 33},
        {"count 255 ignores channel bytes", 0, {1, 255, 10}, {}, 255},
        {"ignored until a count in range", 0, {1, 40, 10, 1, 2, 30}, {Byte(30)}, 2},
        {"count 4 with six bytes stores six", 0, {1, 4, 2, 3, 4, 5, 6, 7},
         {Byte(2), Byte(3), Byte(4), Byte(5), Byte(6), Byte(7)}, 4},
        {"a sync byte inside a frame starts a new one", 0, {1, 5, 10, 20, 1, 3, 30},
         {Byte(30), Byte(20)}, 3},
        {"the byte after a sync byte is the count even when it is 1", 0, {1, 1, 40, 50},
         {Byte(40), Byte(50)}, 1},
        {"bytes before the first header are ignored", 0, {10, 20, 30}, {}, 0},
        {"a kept count stores from channel 1 without a header", 6, {10, 20}, {Byte(10), Byte(20)}, 6},
        {"a sync byte at the end waits for its count", 3, {9, 1}, {Byte(9)}, 3},
        {"the 33rd and later channel bytes are ignored", 0, longFrame, longValues, 32},
    };
    for (const FrameCase& c : cases) {
        Table table(c.initialCount);
        TransmitterFrameDecoder decoder(table.Span(), table.count);
        decoder.Decode(c.stream);
        // Comparing the full table also catches a write past the expected channels.
        std::vector<float> expected(kTransmitterChannelCount, kUntouched);
        for (size_t i = 0; i < c.firstChannels.size(); ++i) expected[i] = c.firstChannels[i];
        EXPECT_EQ(table.Snapshot(), expected) << c.name;
        EXPECT_EQ(table.count.load(), c.count) << c.name;
    }
}

TEST(TransmitterFrameDecoder, TrailingSyncByteCarriesIntoTheNextRead) {
    Table table;
    TransmitterFrameDecoder decoder(table.Span(), table.count);
    decoder.Decode(std::vector<uint8_t>{1, 2, 100, 1});
    EXPECT_TRUE(decoder.ExpectingCount());
    decoder.Decode(std::vector<uint8_t>{5});
    EXPECT_FALSE(decoder.ExpectingCount());
    EXPECT_EQ(table.count.load(), 5);
    EXPECT_EQ(decoder.NextChannelIndex(), 0);
    decoder.Decode(std::vector<uint8_t>{200});
    EXPECT_EQ(table.values[0].load(), Byte(200));
}

// Random streams rich in sync bytes and large counts, decoded whole and in reads of 1,
// 11 and 64 bytes and of random sizes: every way gives the model's result, and every
// stored value is 0 or lies in 2/255..1.
TEST(TransmitterFrameDecoder, RandomStreamsInAnyReadSizes) {
    // The fixed seed makes each run produce the same streams, so a reported round can be repeated.
    std::mt19937 random(20261212);
    for (int round = 0; round < 200; ++round) {
        std::vector<uint8_t> stream(static_cast<size_t>(random() % 600));
        for (auto& b : stream) {
            // One pick in eight is a sync byte and one is 30 to 39, which falls on both sides of
            // the highest usable count, 32.
            const unsigned pick = random() % 8;
            b = pick == 0 ? 1 : pick == 1 ? static_cast<uint8_t>(30 + random() % 10) : static_cast<uint8_t>(random());
        }
        ModelDecoder model;
        for (uint8_t b : stream) model.Feed(b);

        // Chunk 0 stands for random sizes of 1 to 70; 1000 exceeds the longest stream, 599 bytes,
        // and so decodes it whole.
        for (size_t chunk : {size_t{0}, size_t{1}, size_t{11}, size_t{64}, size_t{1000}}) {
            Table table;
            TransmitterFrameDecoder decoder(table.Span(), table.count);
            size_t done = 0;
            while (done < stream.size()) {
                size_t n = chunk == 0 ? 1 + random() % 70 : chunk;
                n = std::min(n, stream.size() - done);
                decoder.Decode(std::span<const uint8_t>(stream.data() + done, n));
                done += n;
            }
            ASSERT_EQ(table.Snapshot(), model.values) << "round " << round << " chunk " << chunk;
            ASSERT_EQ(table.count.load(), model.count);
            // 1/255 cannot occur, since a byte of 1 is taken as sync or as count.
            for (float value : table.Snapshot())
                ASSERT_TRUE(value == kUntouched || value == 0.0f || (value >= 2.0f / 255.0f && value <= 1.0f));
        }
    }
}

TEST(TransmitterFrameDecoder, ChannelReadsOutsideTheTableGiveZero) {
    Table table;
    for (int i = 0; i < kTransmitterChannelCount; ++i) table.values[static_cast<size_t>(i)] = Byte(i + 2);
    ConstTransmitterChannelTable channels(table.values);
    EXPECT_EQ(ReadTransmitterChannel(channels, 1), Byte(2));
    EXPECT_EQ(ReadTransmitterChannel(channels, 32), Byte(33));
    // Channel numbers start at 1, so 0 and 33 are the nearest misses. INT32_MIN is the number from
    // which 1 cannot be subtracted without overflow.
    for (int number : {0, -1, 33, 1000, INT32_MIN, INT32_MAX}) EXPECT_EQ(ReadTransmitterChannel(channels, number), 0.0f) << number;
}

}  // namespace
