#include "model/component_keys.h"

#include "platform/system/ini.h"

std::string ReadComponentText(const BaseComponent& component, std::string_view key, std::string_view defaultText) {
    return ReadProfileString(component.dataFilePath, component.sectionName, key, defaultText);
}

std::unique_ptr<MathLine> ReadComponentExpression(const BaseComponent& component, std::string_view key,
                                                  std::string_view defaultText) {
    return std::make_unique<MathLine>(ReadComponentText(component, key, defaultText));
}
