#pragma once
// The program's game controller (services.h) on the first attached SDL joystick.

#include "app/services.h"

#include <memory>

std::unique_ptr<GameController> MakeSdlGameControllerService();
