#pragma once
// The questions of the three list reset commands: on Yes the list's file is deleted at exit
// and rebuilt from its default list at the next start.

class UiShell;

// The question for the list of the command (aircraft, scene or interface configuration
// list); nothing while that list does not exist. True when the reset was requested.
bool AskListReset(UiShell& ui, int command);
