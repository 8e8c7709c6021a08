// Makes the data that the project ships or tests with, all from our own writers:
//   makedata samples DATA_FOLDER    sample meshes (MODELS) and maps (MAPS)
//   makedata corpus-x FOLDER        seed corpus of the .x reader's fuzz target
//   makedata corpus-3df FOLDER      seed corpus of the mesh importer's fuzz target
//   makedata corpus-wave FOLDER     seed corpus of the wave reader's fuzz target
//   makedata corpus-rec FOLDER      seed corpus of the recording reader's fuzz target
//   makedata corpus-ppm FOLDER      seed corpus of the microphone decoder's fuzz target
//   makedata corpus-search FOLDER   seed corpus of the host search's fuzz target
//   makedata corpus-net FOLDER      seed corpora of the network fuzz targets (one subfolder each)

#include "tools/makedata/corpus.h"
#include "tools/makedata/samples.h"
#include "tools/makedata/wave_writer.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s samples|corpus-x|corpus-3df|corpus-wave|corpus-rec|corpus-ppm|corpus-search|corpus-net FOLDER\n", argv[0]);
        return 2;
    }
    std::string command = argv[1], folder = argv[2];
    try {
        std::filesystem::create_directories(folder);
        if (command == "samples") {
            WriteSampleData(folder);
        } else if (command == "corpus-x") {
            WriteXFileCorpus(folder);
        } else if (command == "corpus-3df") {
            WriteMeshFileCorpus(folder);
        } else if (command == "corpus-wave") {
            WriteWaveCorpus(folder);
        } else if (command == "corpus-rec") {
            WriteRecordingCorpus(folder);
        } else if (command == "corpus-ppm") {
            WritePpmCorpus(folder);
        } else if (command == "corpus-search") {
            WriteHostSearchCorpus(folder);
        } else if (command == "corpus-net") {
            for (const char* name : {"fuzz_client_packet", "fuzz_server_packet", "fuzz_session_block"})
                std::filesystem::create_directories(folder + "/" + name);
            WriteClientPacketCorpus(folder + "/fuzz_client_packet");
            WriteServerPacketCorpus(folder + "/fuzz_server_packet");
            WriteSessionBlockCorpus(folder + "/fuzz_session_block");
        } else {
            std::fprintf(stderr, "unknown command %s\n", command.c_str());
            return 2;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
