/*
 * Encodes host search queries and answers with the encoders of the net code and saves them as seed
 * files in one folder. The plain query and answer come first; most later files change one detail
 * of them. The order matters: answer_short.bin is cut from bytes encoded before the loop rewrites
 * the shared answer object.
 */
#include "tools/makedata/corpus.h"

#include "net/host_search_datagram.h"

#include <fstream>
#include <string>
#include <vector>

namespace {

void Write(const std::string& folder, const std::string& name, const std::vector<uint8_t>& bytes) {
    std::ofstream out(folder + "/" + name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

void WriteHostSearchCorpus(const std::string& folder) {
    HostSearchQuery query;
    query.application = VolantisApplicationGuid();
    const std::vector<uint8_t> queryBytes = EncodeHostSearchQuery(query);
    Write(folder, "query.bin", queryBytes);

    HostSearchAnswer answer;
    answer.application = VolantisApplicationGuid();
    for (size_t i = 0; i < answer.instance.size(); ++i) answer.instance[i] = static_cast<uint8_t>(0x10 + i);
    answer.port = 2309;
    const std::vector<uint8_t> answerBytes = EncodeHostSearchAnswer(answer);
    Write(folder, "answer.bin", answerBytes);

    // Several answers back to back (the fuzz target also reads a datagram as a run of them),
    // two of them of one instance.
    std::vector<uint8_t> run;
    for (int n = 0; n < 3; ++n) {
        // The first instance byte is 0, 1, then 0 again, so the first and third answers share an
        // instance while their ports, 4000 and 4002, differ.
        answer.instance[0] = static_cast<uint8_t>(n == 2 ? 0 : n);
        answer.port = static_cast<uint16_t>(4000 + n);
        const std::vector<uint8_t> one = EncodeHostSearchAnswer(answer);
        run.insert(run.end(), one.begin(), one.end());
    }
    Write(folder, "answers.bin", run);

    // Near misses: cut short, another version, another application.
    Write(folder, "answer_short.bin", std::vector<uint8_t>(answerBytes.begin(), answerBytes.end() - 1));
    // A copy of the encoded bytes is altered, so everything but the byte at offset 4 still matches
    // query.bin.
    std::vector<uint8_t> version = queryBytes;
    version[4] = 2;
    Write(folder, "query_version.bin", version);
    HostSearchQuery other;
    other.application[0] = 1;
    Write(folder, "query_other_application.bin", EncodeHostSearchQuery(other));
}
