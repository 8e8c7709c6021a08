#pragma once
// Seed corpora of the mesh fuzz targets, written by our own writers.

#include <string>

// Each writes a set of small files into folder (which must exist).
void WriteXFileCorpus(const std::string& folder);
void WriteMeshFileCorpus(const std::string& folder);
// Seed corpus of the recording reader.
void WriteRecordingCorpus(const std::string& folder);
// Seed corpus of the microphone's pulse-train decoder.
void WritePpmCorpus(const std::string& folder);
// Seed corpus of the host search's datagram parsers.
void WriteHostSearchCorpus(const std::string& folder);
// Seed corpora of the network fuzz targets (client and server packet streams, session
// descriptions).
void WriteClientPacketCorpus(const std::string& folder);
void WriteServerPacketCorpus(const std::string& folder);
void WriteSessionBlockCorpus(const std::string& folder);
