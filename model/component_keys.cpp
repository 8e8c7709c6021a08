/*
 * Turns a component's keys into texts, expressions and three-part vectors. The vector reader goes
 * through the expression reader, which goes through the text reader, so all look in the
 * component's own file and section.
 */
#include "model/component_keys.h"

#include "expr/source_context.h"
#include "platform/system/ini.h"

std::string ReadComponentText(const BaseComponent& component, std::string_view key, std::string_view defaultText) {
    return ReadProfileString(component.dataFilePath, component.sectionName, key, defaultText);
}

std::unique_ptr<MathLine> ReadComponentExpression(const BaseComponent& component, std::string_view key,
                                                  std::string_view defaultText) {
    // A named local, because it has to last until the expression on the next line is built; a
    // temporary would already be gone.
    const SourceContext source(component.dataFilePath, component.sectionName, std::string(key));
    return std::make_unique<MathLine>(ReadComponentText(component, key, defaultText));
}

VectorExpression ReadComponentVector(const BaseComponent& component, std::string_view prefix,
                                     std::string_view defaultText) {
    const std::string name(prefix);
    VectorExpression vector;
    vector.x = ReadComponentExpression(component, name + "X", defaultText);
    vector.y = ReadComponentExpression(component, name + "Y", defaultText);
    vector.z = ReadComponentExpression(component, name + "Z", defaultText);
    return vector;
}
