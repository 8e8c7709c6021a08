#pragma once
// Messages about a scene file that the scene itself gives (its models report their own
// problems as "Model Definition Error").

#include "platform/system/messages.h"

#include <string>

// A message box titled "Scene Definition Error".
void ShowSceneDefinitionError(const std::string& text);
