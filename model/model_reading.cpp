// Reading a model file: the order of the readers and the list readers.

#include "expr/incomplete_file.h"
#include "expr/load_messages.h"
#include "expr/source_context.h"
#include "expr/symbol_table.h"
#include "input/input_var.h"
#include "model/globals.h"
#include "model/model.h"
#include "model/sound.h"
#include "model/view.h"
#include "platform/system/ini.h"

#include <array>

namespace {

// The lists of a model file whose lines name sections of the file, in reading order (the
// skip-render lists name mesh parts).
constexpr std::array<const char*, 15> kSectionLists = {
    "InputVariables", "QuickParameters", "UserVariables", "Functions", "Masses",
    "Forces",         "WindForces",      "Views",         "ContactForces", "Winds",
    "3DObjects",      "Colliders",       "ScreenDisplays", "Sounds",  "Models"};

}  // namespace

bool Model::ReadFile() {
    // Messages about what is read name this file.
    const SourceContext source(dataFilePath);
    ReportCutShort();
    ReadMainKeys();
    ReadInputVariables();
    LoadQuickParameters();
    ReadUserVariablesAndFunctions(dataFilePath, UserVariables, Functions);
    ReadComponentList("Masses", Masses);
    ReadComponentList("Forces", Forces);
    ReadComponentList("WindForces", WindForces);
    ReadViews();
    ReadContactForces();
    ReadComponentList("Winds", Winds);
    ReadSkipRenderLists();
    Read3DObjects();
    ReadComponentList("Colliders", Colliders);
    ReadComponentList("ScreenDisplays", ScreenDisplays);
    ReadSounds();
    ReadChildModels();
    return true;
}

void Model::ReportCutShort() {
    const std::shared_ptr<const std::string> text = ReadFileInBatch(dataFilePath);
    if (!text || !EndsInsideALine(*text)) return;
    // Without its last line end the file may be whole (many editors end so): it was cut
    // short when its last line stops inside an expression, or when its lists name
    // sections that it does not have.
    const TextEnd end = EndOfText(*text);
    std::vector<std::string> missing = {DescribeEndOfText(end)};
    for (const char* list : kSectionLists) {
        ReadSectionLines(list);
        for (const std::string& line : sectionLines)
            if (!ProfileSection(dataFilePath, line).Exists())
                missing.push_back("[" + std::string(list) + "] names " + line + ", but the file has no section [" +
                                  line + "]");
    }
    sectionLines.clear();
    if (!end.insideExpression && missing.size() == 1) return;
    // A file that several entries of a scene name is said once for the load.
    if (LoadMessages::FirstTimeInLoad("cut short: " + dataFilePath))
        ShowModelDefinitionError(IncompleteFileText("Model", dataFilePath, missing));
}

const std::vector<std::string>& Model::ReadListLines(const char* section) {
    ReadSectionLines(section);
    if (sectionLines.size() > static_cast<size_t>(kMaxListLines)) {
        ShowModelDefinitionError("Model " + dataFilePath + ": the list [" + section + "] has more than " +
                                 std::to_string(kMaxListLines) + " lines; the lines after the " +
                                 std::to_string(kMaxListLines) + "th are ignored");
        sectionLines.resize(static_cast<size_t>(kMaxListLines));
    }
    return sectionLines;
}

// One component per line, built from the section the line names (a name without a section
// gives a component of default texts). The list is reserved first, so no element moves.
template <class Component>
void Model::ReadComponentList(const char* section, std::vector<Component>& list) {
    const std::vector<std::string> lines = ReadListLines(section);
    list.reserve(list.size() + lines.size());
    for (const std::string& line : lines) list.emplace_back(line, dataFilePath);
}

// One view per line, in file order; the first is the current view of a new instance.
void Model::ReadViews() {
    const std::vector<std::string> lines = ReadListLines("Views");
    ViewSections.insert(ViewSections.end(), lines.begin(), lines.end());
    Views.reserve(Views.size() + lines.size());
    for (const std::string& line : lines) Views.push_back(std::make_unique<View>(line, dataFilePath));
}

// One sound per line, in file order, each numbered for the recording (NumberSound).
void Model::ReadSounds() {
    const std::vector<std::string> lines = ReadListLines("Sounds");
    SoundSections.insert(SoundSections.end(), lines.begin(), lines.end());
    Sounds.reserve(Sounds.size() + lines.size());
    for (const std::string& line : lines) {
        auto sound = std::make_unique<Sound>(line, dataFilePath);
        NumberSound(*sound);
        Sounds.push_back(std::move(sound));
    }
}

void Model::ReadNameList(const char* section, std::vector<std::string>& list) {
    const std::vector<std::string>& lines = ReadListLines(section);
    list.insert(list.end(), lines.begin(), lines.end());
}

// Each line names an input of the pilot, described by the section of that name; the
// symbol table keeps it for the rest of the run.
void Model::ReadInputVariables() {
    const std::vector<std::string> lines = ReadListLines("InputVariables");
    for (const std::string& line : lines) SystemCalcTable.Register(std::make_shared<ObjCalcInputVar>(line, dataFilePath));
}

// Exactly four lines enable ground contact, with the contacts in file order. Any other
// count leaves it off; one to three or more than four lines are reported once per run.
void Model::ReadContactForces() {
    const std::vector<std::string> lines = ReadListLines("ContactForces");
    for (size_t i = 0; i < lines.size() && i < static_cast<size_t>(kContactCount); ++i)
        ContactForces[i] = std::make_unique<ForceContact>(lines[i], dataFilePath);
    GroundContactEnabled = lines.size() == static_cast<size_t>(kContactCount) ? 1 : 0;
    if (GroundContactEnabled) return;
    for (auto& contact : ContactForces) contact.reset();  // never used
    if (!lines.empty() && ContactWarningPending) {
        ShowModelDefinitionError("Model " + dataFilePath + " does not have 4 contacts");
        ContactWarningPending = 0;
    }
}

// One object per line; the line's place in the list is the object's place in the model.
void Model::Read3DObjects() {
    ReadNameList("3DObjects", Object3DSections);
    if (!MakeObject3D) return;
    Objects3D.reserve(Object3DSections.size());
    for (size_t i = 0; i < Object3DSections.size(); ++i)
        if (auto object = MakeObject3D(*this, Object3DSections[i], static_cast<int32_t>(i)))
            Objects3D.push_back(std::move(object));
}

int Model::CreateDeviceObjects(Device& device) {
    for (auto& object : Objects3D) object->CreateDeviceObjects(device);
    return 0;
}

int Model::ReleaseDeviceObjects() {
    for (auto& object : Objects3D) object->ReleaseDeviceObjects();
    return 0;
}

void Model::ReadSkipRenderLists() {
    ReadNameList("SkipRenderOnLowDetail", SkipRenderOnLowDetail);
    ReadNameList("SkipRenderOnHighDetail", SkipRenderOnHighDetail);
    ReadNameList("SkipRenderOnDistance", SkipRenderOnDistance);
    ReadNameList("SkipRenderOnShadow", SkipRenderOnShadow);
    ReadNameList("SkipRenderOnZoom", SkipRenderOnZoom);
    ReadNameList("SkipRenderOnLowFrames", SkipRenderOnLowFrames);
}
