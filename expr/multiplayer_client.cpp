/*
 * Points callers at a do-nothing sender, sparing them null checks.
 */
#include "expr/multiplayer_client.h"

namespace {

SilentStateSender silentSender;

}  // namespace

PlayerStateSender* MultiplayerClient = &silentSender;
