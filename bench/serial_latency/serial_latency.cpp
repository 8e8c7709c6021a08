// Transmitter latency: a writer on a pseudo-terminal's master side sends 8-channel frames
// paced at their time on a 9600-baud line (10 bytes of 10 bits: about 10.4 ms); for each
// frame the time from the write to the reader thread's change of the last channel is
// measured. Then the cost of reading one channel value from the table, and of a control
// channel's ReadValue on a transmitter channel (as every expression naming it calls it).
//   serial_latency [--check] [frames]     (default 500)
// --check: 10 frames and 100,000 reads; fails when no frame arrives or a read allocates.

#include "bench/bench_support.h"
#include "input/channels.h"
#include "input/input_var.h"
#include "input/interface_config.h"
#include "input/serial_transmitter.h"
#include "input/transmitter_decoder.h"
#include "platform/system/clock.h"
#include "platform/system/messages.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <new>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

std::atomic<long> allocations{0};

constexpr int kChannels = 8;
constexpr double kFrameSeconds = (2 + kChannels) * 10 / 9600.0;

struct Pty {
    int master = -1;
    std::string slave;
    bool Open() {
        master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return false;
        char name[128] = {};
        if (ptsname_r(master, name, sizeof name) != 0) return false;
        slave = name;
        return true;
    }
    ~Pty() {
        if (master >= 0) close(master);
    }
};

bool WriteAll(int fd, const uint8_t* bytes, size_t size) {
    while (size > 0) {
        const ssize_t n = write(fd, bytes, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

double Percentile(std::vector<double> values, double fraction) {
    std::sort(values.begin(), values.end());
    const size_t index = std::min(values.size() - 1, static_cast<size_t>(fraction * static_cast<double>(values.size())));
    return values[index];
}

}  // namespace

void* operator new(std::size_t size) {
    ++allocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

int main(int argc, char** argv) {
    const bool check = TakeCheckMode(argc, argv);
    const int frames = check ? 10 : argc > 1 ? std::max(10, std::atoi(argv[1])) : 500;
    bool allocated = false;

    // The pseudo-terminal has no DTR line; keep that expected report off the screen.
    CapturingMessageSink reports;
    SetMessageSink(&reports);

    Pty pty;
    if (!pty.Open()) {
        std::fprintf(stderr, "no pseudo-terminal\n");
        return 1;
    }
    SerialGlobalsInit();
    InterfacePortName = pty.slave;
    CloseSerialPort();
    SerialDefaults();
    if (OpenSerialPort() < 0) {
        std::fprintf(stderr, "cannot open %s\n", pty.slave.c_str());
        return 1;
    }

    std::vector<double> latencies;
    latencies.reserve(static_cast<size_t>(frames));
    int lost = 0;
    const int64_t start = ProgramClockNanoseconds();
    for (int frame = 0; frame < frames; ++frame) {
        const uint8_t value = static_cast<uint8_t>(2 + frame % 253);
        uint8_t bytes[2 + kChannels] = {1, kChannels};
        for (int i = 0; i < kChannels; ++i) bytes[2 + i] = static_cast<uint8_t>(2 + (frame + i) % 253);
        bytes[2 + kChannels - 1] = value;
        const float expected = static_cast<float>(value) / 255.0f;

        const int64_t sent = ProgramClockNanoseconds();
        if (!WriteAll(pty.master, bytes, sizeof bytes)) {
            std::fprintf(stderr, "write failed\n");
            return 1;
        }
        int64_t now = sent;
        while (TransmitterChannels[kChannels - 1].load(std::memory_order_relaxed) != expected) {
            now = ProgramClockNanoseconds();
            if (now - sent > 100'000'000) break;
        }
        if (now - sent > 100'000'000) {
            ++lost;
        } else {
            now = ProgramClockNanoseconds();
            latencies.push_back(static_cast<double>(now - sent) * 1e-6);
        }
        // Next frame at its time on the line.
        const int64_t next = start + static_cast<int64_t>((frame + 1) * kFrameSeconds * 1e9);
        const int64_t wait = next - ProgramClockNanoseconds();
        if (wait > 0) std::this_thread::sleep_for(std::chrono::nanoseconds(wait));
    }
    CloseSerialPort();
    SerialGlobalsCleanup();
    SetMessageSink(nullptr);

    if (latencies.empty()) {
        std::printf("serial: no frame arrived (%d lost)\n", lost);
        return 1;
    }
    std::printf("serial: median %.3f ms, p99 %.3f ms over %zu frames", Percentile(latencies, 0.5),
                Percentile(latencies, 0.99), latencies.size());
    if (lost > 0) std::printf(" (%d lost)", lost);
    std::printf("\n");

    // Reading a channel value by its number, as the control channels do at every
    // evaluation: table read with the range check, no allocation.
    for (int i = 0; i < kTransmitterChannelCount; ++i) TransmitterChannels[i] = static_cast<float>(i) / 32.0f;
    const long kReads = check ? 100'000 : 100'000'000;
    const ConstTransmitterChannelTable table(TransmitterChannels);
    const long allocationsBefore = allocations.load();
    double sum = 0.0;
    const int64_t readStart = ProgramClockNanoseconds();
    for (long i = 0; i < kReads; ++i) {
        sum += ReadTransmitterChannel(table, static_cast<int>(i & 31) + 1);
    }
    const int64_t readEnd = ProgramClockNanoseconds();
    const long readAllocations = allocations.load() - allocationsBefore;
    allocated = allocated || readAllocations != 0;
    std::printf("channel read: %.2f ns per call, %ld allocations over %ld calls (checksum %.0f)\n",
                static_cast<double>(readEnd - readStart) / static_cast<double>(kReads), readAllocations, kReads,
                sum);

    // A control channel on transmitter channel 3, through its whole mapping: calibrated
    // range and reverse.
    InterfaceConfigPath = "/nonexistent/bench.int";  // no file: a plain transmitter channel
    ObjCalcInputVar elevator("_Elevator", 3);
    InterfaceConfigPath.clear();
    TransmitterChannels[2] = 0.3f;  // the reload wrote the channel's default
    const struct {
        const char* what;
        bool calibrated;
    } mappings[] = {{"limited to 0..1", false}, {"calibrated and reversed", true}};
    for (const auto& mapping : mappings) {
        elevator.Calibrated = mapping.calibrated;
        elevator.Reversed = mapping.calibrated;
        elevator.CLow = 0.1;
        elevator.CHi = 0.9;
        elevator.Range = 0.8;
        const long before = allocations.load();
        double total = 0.0;
        const int64_t begin = ProgramClockNanoseconds();
        for (long i = 0; i < kReads; ++i) total += elevator.ReadValue();
        const int64_t end = ProgramClockNanoseconds();
        std::printf("ReadValue: %.2f ns per call (transmitter channel, %s), %ld allocations over %ld calls "
                    "(checksum %.0f)\n",
                    static_cast<double>(end - begin) / static_cast<double>(kReads), mapping.what,
                    allocations.load() - before, kReads, total);
        allocated = allocated || allocations.load() != before;
    }
    return check && allocated ? 1 : 0;
}
