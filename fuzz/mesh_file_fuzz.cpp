// The binary mesh importer on arbitrary bytes: every part it keeps must have indices
// within its vertices, counts equal to its arrays, and the tables must stay in bounds.

#include "platform/system/messages.h"
#include "scene/globals.h"
#include "scene/mesh_file.h"

#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

namespace {

class DiscardingSink final : public MessageSink {
public:
    void Show(std::string_view, std::string_view) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static DiscardingSink sink;
    SetMessageSink(&sink);
    static const std::vector<std::string> names = {"Body", "Wing", std::string(34, 'N')};
    SkipRenderLists owner;
    for (auto& list : owner.lists) list = &names;
    ImportMeshBytes(std::span<const uint8_t>(data, size), "fuzz.3df", size % 2 ? &owner : nullptr);
    if (MeshPartTable.Count < 0 || MeshPartTable.Count > kMeshTableSize) std::abort();
    for (int32_t i = 0; i < MeshPartTable.Count; ++i) {
        const Object3DMesh* part = MeshPartTable.Parts[static_cast<size_t>(i)].get();
        if (!part) std::abort();
        if (part->VertexCount != part->Vertices.size() || part->IndexCount != part->Indices.size()) std::abort();
        if (part->IndexCount % 3 != 0) std::abort();
        for (uint16_t index : part->Indices)
            if (index >= part->VertexCount) std::abort();
    }
    // Materials and maps accumulate like those of a scene; empty them now and then.
    if (size % 7 == 0) ClearMaterialAndMapTables();
    return 0;
}
