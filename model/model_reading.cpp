// Reading a model file: the order of the readers and the list readers.

#include "expr/incomplete_file.h"
#include "expr/load_messages.h"
#include "expr/said_already.h"
#include "expr/source_context.h"
#include "expr/symbol_table.h"
#include "input/input_var.h"
#include "model/globals.h"
#include "model/expression_keys.h"
#include "model/model.h"
#include "model/sound.h"
#include "model/view.h"
#include "platform/system/ini.h"
#include "platform/system/text.h"

#include <algorithm>
#include <array>

namespace {

// The lists of a model file whose lines name sections of the file, in reading order (the
// skip-render lists name mesh parts).
constexpr std::array<const char*, 15> kSectionLists = {
    "InputVariables", "QuickParameters", "UserVariables", "Functions", "Masses",
    "Forces",         "WindForces",      "Views",         "ContactForces", "Winds",
    "3DObjects",      "Colliders",       "ScreenDisplays", "Sounds",  "Models"};

// The lists whose lines name mesh parts.
constexpr std::array<const char*, 6> kPartLists = {"SkipRenderOnLowDetail", "SkipRenderOnHighDetail",
                                                   "SkipRenderOnDistance",  "SkipRenderOnShadow",
                                                   "SkipRenderOnZoom",      "SkipRenderOnLowFrames"};

bool IsList(const std::string& section) {
    auto named = [&](const char* list) { return EqualsNoCase(list, section); };
    return std::any_of(kSectionLists.begin(), kSectionLists.end(), named) ||
           std::any_of(kPartLists.begin(), kPartLists.end(), named);
}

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
    if (!text) return;
    std::vector<std::string> said;
    if (text->empty()) {
        said.push_back("the file is empty (0 bytes): the model has nothing in it");
        FileSaidEmpty = FileSaidIncomplete = true;
    } else {
        // Without its last line end the file may be whole (many editors end so), and so may
        // one whose lists name sections it lacks (their components take the defaults). It was
        // cut short when its last line stops where no whole file ends: inside a section
        // header, before the "=" of a key of a section the reader takes keys from ([Main], a
        // section a list names), or inside the expression of a key it reads as one.
        if (!EndsInsideALine(*text)) return;
        TextEnd end = EndOfText(*text);
        bool ofKeys = EqualsNoCase(end.section, "Main");
        bool expression = ofKeys && IsExpressionKey("Main", end.key);
        std::vector<std::string> missing, missingSections;
        for (const char* list : kSectionLists) {
            ReadSectionLines(list);
            for (const std::string& line : sectionLines) {
                if (EqualsNoCase(line, end.section)) {
                    ofKeys = true;
                    expression = expression || IsExpressionKey(list, end.key);
                }
                if (ProfileSection(dataFilePath, line).Exists()) continue;
                missing.push_back("[" + std::string(list) + "] names " + line + ", but the file has no section [" +
                                  line + "]");
                missingSections.push_back(line);
            }
        }
        sectionLines.clear();
        ofKeys = ofKeys && !IsList(end.section);
        end.insideExpression = end.insideExpression && expression;
        if (!end.insideHeader && !end.insideExpression && !(ofKeys && !end.name.empty())) return;
        said.push_back(DescribeEndOfText(end));
        said.insert(said.end(), missing.begin(), missing.end());
        // The section the file ends in lost its last keys: reading it says no more than that.
        // A cut inside a header lies in the next section; the one before it is whole.
        if (!end.section.empty() && !end.insideHeader) missingSections.push_back(end.section);
        sectionsSaid_ = std::move(missingSections);
        FileSaidIncomplete = true;
    }
    // A file that several entries of a scene name is said once for the load.
    if (LoadMessages::FirstTimeInLoad("cut short: " + dataFilePath))
        ShowModelDefinitionError(IncompleteFileText("Model", dataFilePath, said));
}

bool Model::SaidCut(const std::string& section) const {
    return std::any_of(sectionsSaid_.begin(), sectionsSaid_.end(),
                       [&](const std::string& missing) { return EqualsNoCase(missing, section); });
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
    for (const std::string& line : lines) {
        const SaidAlready folded(SaidCut(line));
        list.emplace_back(line, dataFilePath);
    }
}

// One view per line, in file order; the first is the current view of a new instance.
void Model::ReadViews() {
    const std::vector<std::string> lines = ReadListLines("Views");
    ViewSections.insert(ViewSections.end(), lines.begin(), lines.end());
    Views.reserve(Views.size() + lines.size());
    for (const std::string& line : lines) {
        const SaidAlready folded(SaidCut(line));
        Views.push_back(std::make_unique<View>(line, dataFilePath));
    }
}

// One sound per line, in file order, each numbered for the recording (NumberSound).
void Model::ReadSounds() {
    const std::vector<std::string> lines = ReadListLines("Sounds");
    SoundSections.insert(SoundSections.end(), lines.begin(), lines.end());
    Sounds.reserve(Sounds.size() + lines.size());
    for (const std::string& line : lines) {
        const SaidAlready folded(SaidCut(line));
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
    for (const std::string& line : lines) {
        const SaidAlready folded(SaidCut(line));
        SystemCalcTable.Register(std::make_shared<ObjCalcInputVar>(line, dataFilePath));
    }
}

// Exactly four lines enable ground contact, with the contacts in file order. Any other
// count leaves it off; one to three or more than four lines are reported once per run.
void Model::ReadContactForces() {
    const std::vector<std::string> lines = ReadListLines("ContactForces");
    for (size_t i = 0; i < lines.size() && i < static_cast<size_t>(kContactCount); ++i) {
        const SaidAlready folded(SaidCut(lines[i]));
        ContactForces[i] = std::make_unique<ForceContact>(lines[i], dataFilePath);
    }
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
    for (size_t i = 0; i < Object3DSections.size(); ++i) {
        const SaidAlready folded(SaidCut(Object3DSections[i]));
        if (auto object = MakeObject3D(*this, Object3DSections[i], static_cast<int32_t>(i)))
            Objects3D.push_back(std::move(object));
    }
}

std::string Model::NothingToDraw() const {
    if (!MakeObject3D) return {};  // a program that draws nothing
    const auto draws = [](const std::unique_ptr<ModelObject3D>& object) { return object->HasSomethingToDraw(); };
    if (std::any_of(Objects3D.begin(), Objects3D.end(), draws)) return {};
    std::vector<std::string> causes;
    if (Object3DSections.empty()) {
        causes.push_back(ProfileSection(dataFilePath, "3DObjects").Exists() ? "its list [3DObjects] names nothing"
                                                                             : "the file has no list [3DObjects]");
    }
    std::vector<std::string> drawNothing;
    for (const std::string& section : Object3DSections) {
        if (ProfileSection(dataFilePath, section).Exists())
            drawNothing.push_back("[" + section + "]");
        else
            causes.push_back("[3DObjects] names " + section + ", but the file has no section [" + section + "]");
    }
    if (!drawNothing.empty()) {
        std::string line = drawNothing.front();
        for (size_t i = 1; i < drawNothing.size(); ++i)
            line += (i + 1 == drawNothing.size() ? " and " : ", ") + drawNothing[i];
        causes.push_back(line + (drawNothing.size() == 1 ? " gives no triangles (its mesh file is"
                                                         : " give no triangles (their mesh files are") +
                         " missing, damaged or empty)");
    }
    constexpr size_t kListed = 5;
    std::string text = "Model " + dataFilePath + ": the aircraft has nothing to draw, so it cannot be seen:";
    for (size_t i = 0; i < causes.size() && i < kListed; ++i) text += "\n- " + causes[i];
    if (causes.size() > kListed) text += "\n- and " + std::to_string(causes.size() - kListed) + " more";
    return text;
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
