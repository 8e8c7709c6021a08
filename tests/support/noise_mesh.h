#pragma once
// The sample trainer drawn from one binary mesh of random bytes, for the tests of what a load
// says about a damaged mesh.

#include <cstddef>
#include <cstdint>
#include <string>

namespace noise_mesh {

// The trainer's text with its 3D objects replaced by one, "Hull", drawn from the mesh file;
// empty when the text does not hold the trainer's list.
inline std::string TrainerDrawnFrom(std::string trainer, const std::string& meshFile) {
    const std::string objects = "[3DObjects]\nAirframe\nPropeller\nFinRoundelRight\nFinRoundelLeft\n";
    const size_t at = trainer.find(objects);
    if (at == std::string::npos) return {};
    return trainer.replace(at, objects.size(), "[3DObjects]\nHull\n[Hull]\nMeshFile=" + meshFile + "\n");
}

// `size` bytes of a linear congruential sequence from `seed`, the first of them not the text
// that starts a mesh file's header.
inline std::string NoiseBytes(size_t size, uint32_t seed) {
    std::string bytes(size, '\0');
    uint32_t x = seed;
    for (char& byte : bytes) byte = static_cast<char>((x = x * 1103515245u + 12345u) >> 24);
    bytes[0] = '\x90';
    return bytes;
}

}  // namespace noise_mesh
