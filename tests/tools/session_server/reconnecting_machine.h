#pragma once
// A machine that keeps a server busy with connections that never log in: an ENet host on a
// loopback address of its own holds a number of connections open at once, and reopens each
// one as soon as it ends (refused, closed or timed out). Its thread stops when it is
// destroyed, after its time, or after its number of connections.

#include "platform/enet/enet_host.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace pilot_test {

class ReconnectingMachine final : private NetworkHostEvents {
public:
    static constexpr uint64_t kMaxConnections = 1000000;

    ReconnectingMachine(uint32_t from, uint16_t serverPort, int connections, double seconds)
        : server_ {LoopbackIpv4(), serverPort} {
        NetworkHostOptions options;
        options.bind = NetAddress {from, 0};
        options.maxPeers = static_cast<size_t>(connections);
        options.acceptIncoming = false;
        options.serviceWaitMs = 1;
        std::string error;
        host_ = CreateEnetHost(options, *this, error);
        if (!host_) return;
        toOpen_ = connections;
        thread_ = std::thread([this, seconds] { Run(seconds); });
    }
    ~ReconnectingMachine() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        if (thread_.joinable()) thread_.join();
        host_.reset();
    }
    ReconnectingMachine(const ReconnectingMachine&) = delete;
    ReconnectingMachine& operator=(const ReconnectingMachine&) = delete;

    bool Running() const { return host_ != nullptr; }
    // Connections started, and those the server took (before it may have refused them).
    uint64_t Opened() const { return opened_.load(); }
    uint64_t Established() const { return established_.load(); }
    // Connections that ended with the server's disconnect value data.
    uint64_t EndedWith(uint32_t data) {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto it = endedWith_.find(data);
        return it == endedWith_.end() ? 0 : it->second;
    }

private:
    void HostConnected(uint32_t) override { established_.fetch_add(1); }
    void HostReceived(uint32_t, const uint8_t*, size_t, bool) override {}
    void HostDisconnected(uint32_t, uint32_t data) override {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ++toOpen_;
            ++endedWith_[data];
        }
        wake_.notify_all();
    }
    bool HostDatagram(const NetAddress&, const uint8_t*, size_t, std::vector<uint8_t>&) override { return false; }

    // Events come on the host's network thread, which may not call the host: this thread
    // opens the connections again.
    void Run(double seconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        std::unique_lock<std::mutex> lock(mutex_);
        while (!stop_ && std::chrono::steady_clock::now() < end && opened_.load() < kMaxConnections) {
            const int now = toOpen_;
            toOpen_ = 0;
            lock.unlock();
            int failed = 0;
            for (int i = 0; i < now; ++i) {
                if (host_->Connect(server_) != 0)
                    opened_.fetch_add(1);
                else
                    ++failed;  // no free connection yet: the next pass tries again
            }
            lock.lock();
            toOpen_ += failed;
            if (failed > 0)
                wake_.wait_for(lock, std::chrono::milliseconds(5), [this] { return stop_; });
            else if (toOpen_ == 0)
                wake_.wait_for(lock, std::chrono::milliseconds(100), [this] { return stop_ || toOpen_ > 0; });
        }
    }

    NetAddress server_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    int toOpen_ = 0;
    std::map<uint32_t, uint64_t> endedWith_;
    std::atomic<uint64_t> opened_ {0};
    std::atomic<uint64_t> established_ {0};
    std::unique_ptr<NetworkHost> host_;
    std::thread thread_;  // last: it starts once the fields above exist
};

}  // namespace pilot_test
