// The host search's query and answer parsers on arbitrary datagrams. Checks: a datagram
// that parses is exactly what the encoder makes of the parsed value (no byte is ignored
// or misread), it is a search datagram, and answers recorded into the found-host table
// keep it within its bound with one entry per instance.

#include "net/found_hosts.h"
#include "net/host_search_datagram.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> bytes(data, data + size);
    if (const auto query = ParseHostSearchQuery(bytes.data(), bytes.size())) {
        if (EncodeHostSearchQuery(*query) != bytes) std::abort();
        if (!IsHostSearchDatagram(bytes.data(), bytes.size())) std::abort();
    }
    if (const auto answer = ParseHostSearchAnswer(bytes.data(), bytes.size())) {
        if (EncodeHostSearchAnswer(*answer) != bytes) std::abort();
        if (!IsHostSearchDatagram(bytes.data(), bytes.size())) std::abort();
    }
    if (ParseHostSearchQuery(bytes.data(), bytes.size()) && ParseHostSearchAnswer(bytes.data(), bytes.size())) std::abort();

    // The datagram cut into answers, as a search might receive them.
    FoundHosts hosts;
    for (size_t at = 0; at + kHostSearchAnswerBytes <= size; at += 7) {
        const auto answer = ParseHostSearchAnswer(data + at, kHostSearchAnswerBytes);
        if (!answer) continue;
        const size_t before = hosts.Count();
        hosts.Add(answer->instance, NetAddress {0, answer->port});
        if (hosts.Count() > FoundHosts::kMaxFoundHosts || hosts.Count() < before) std::abort();
    }
    for (size_t i = 0; i < hosts.Count(); ++i) {
        FoundHost a;
        if (!hosts.Get(i, a)) std::abort();
        for (size_t j = i + 1; j < hosts.Count(); ++j) {
            FoundHost b;
            if (!hosts.Get(j, b) || a.instance == b.instance) std::abort();
        }
    }
    return 0;
}
