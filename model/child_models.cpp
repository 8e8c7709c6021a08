// Child models: the [Models] list of a model file names entry sections, each with the file
// of a model that this model's expressions can spawn by its ModelNumber. Each child is
// read (with its own children) and placed in its slot before its parent is placed.
//
// The models being read form a chain from the model loaded first down to the one being
// read now. A child already on that chain (a cycle: a -> b -> a) is refused, and so is a
// child that would lie more than kMaxChildModelDepth levels below the first model; each
// refusal is reported and the other children load on.

#include "expr/locator.h"
#include "expr/said_already.h"
#include "model/model.h"
#include "platform/system/ini.h"
#include "platform/system/text.h"

#include <algorithm>
#include <filesystem>

namespace {

// The paths of the models being read, outermost first. Main thread only.
std::vector<std::string>& LoadingChain() {
    static std::vector<std::string> chain;
    return chain;
}

// One spelling per file, so that a cycle is found whatever way its path is written.
std::string SameFileKey(const std::string& path) {
    std::error_code error;
    const std::filesystem::path canonical = std::filesystem::weakly_canonical(path, error);
    return error ? path : canonical.string();
}

class ChainLink {
public:
    explicit ChainLink(const std::string& path) { LoadingChain().push_back(SameFileKey(path)); }
    ~ChainLink() { LoadingChain().pop_back(); }
    ChainLink(const ChainLink&) = delete;
    ChainLink& operator=(const ChainLink&) = delete;
};

bool IsBeingRead(const std::string& path) {
    const std::string key = SameFileKey(path);
    const auto& chain = LoadingChain();
    return std::find(chain.begin(), chain.end(), key) != chain.end();
}

}  // namespace

void Model::ReadChildModels() {
    const std::vector<std::string> lines = ReadListLines("Models");
    ChildModelSections.insert(ChildModelSections.end(), lines.begin(), lines.end());
    if (lines.empty()) return;

    // This model is on the chain while its children are read.
    ChainLink link(dataFilePath);
    for (const std::string& line : lines) {
        const std::string fileName = ReadProfileString(dataFilePath, line, "FileName", "");
        // An entry whose section the cut-short message named (gone, or the one the file ends
        // in) and that lost its FileName with it loads a child of nothing: what that says only
        // follows from the message. A child file that the entry names says what it finds, as
        // any model file does.
        const SaidAlready folded(fileName.empty() && SaidCut(line));
        const std::string childPath = LocateDataFile(fileName, dataFilePath);
        if (!fileName.empty())
            if (const std::string missing = ModelFileNotOpening(dataFilePath, line, fileName, childPath);
                !missing.empty())
                ShowModelDefinitionError("Model " + dataFilePath + ": " + missing);
        if (IsBeingRead(childPath)) {
            ShowModelDefinitionError("Model " + dataFilePath + ": the child model " + line + " (" + childPath +
                                     ") leads back to a model that is being loaded; it is not loaded");
            continue;
        }
        if (LoadingChain().size() > static_cast<size_t>(kMaxChildModelDepth)) {
            ShowModelDefinitionError("Model " + dataFilePath + ": the child model " + line + " (" + childPath +
                                     ") lies more than " + std::to_string(kMaxChildModelDepth) +
                                     " levels deep; it is not loaded");
            continue;
        }
        Model* child = LoadModel(std::make_unique<Model>(childPath, line), false);
        if (!child) continue;
        child->SetStaticAtLoad(ParseDouble(ReadProfileString(dataFilePath, line, "Static", "1.0")) != 0.0 ? 1 : 0);
        child->NoPhysics = ParseDouble(ReadProfileString(dataFilePath, line, "NoPhysics", "1.0")) != 0.0 ? 1 : 0;
    }
}
