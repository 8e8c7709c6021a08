/*
 * Holds the one shared current-instance pointer, null from program start.
 */
#include "expr/current_instance.h"

ExpressionInstance* CurrentModelInstance = nullptr;
