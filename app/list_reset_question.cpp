/*
 * Asks for confirmation before a menu list is reset. The table ties each command to its list and
 * wording; AskListReset finds the row, shows the question and, on Yes, only marks the list through
 * ResetRequested, erasing nothing itself.
 */
#include "app/list_reset_question.h"

#include "app/framework/command_ids.h"
#include "app/globals.h"
#include "app/menu_auto_list.h"
#include "platform/ui/ui_shell.h"

namespace {

struct ResetQuestion {
    int command;
    // Points at the global owner, not at the list, so each test sees whether the list exists at
    // that moment; a copied list pointer could dangle.
    std::unique_ptr<MenuAutoList>* list;
    const char* title;
    const char* text;
};

const ResetQuestion kQuestions[] = {
    {cmd::ResetModelList, &ModelsList, "Re-Initialize Model SpeedList",
     "Pressing 'YES' will cause the Model SpeedList\nto revert back to it's default contents when you\nnext run "
     "Volantis. This may erase all subsequently\nadded models from the List."},
    {cmd::ResetSceneList, &ScenesList, "Re-Initialize Scene SpeedList",
     "Pressing 'YES' will cause the Scene SpeedList\nto revert back to it's default contents when you\nnext run "
     "Volantis. This may erase all subsequently\nadded scenes from the List."},
    {cmd::ResetInterfaceList, &InterfacesList, "Re-Initialize Controls SpeedList",
     "Pressing 'YES' will cause the Controls SpeedList\nto revert back to it's default contents when you\nnext run "
     "Volantis. This may erase all subsequently\nadded controls from the List."},
};

}  // namespace

// True means the request was marked. An unknown command, an absent list and every answer but Yes
// give false and change nothing.
bool AskListReset(UiShell& ui, int command) {
    for (const ResetQuestion& question : kQuestions) {
        if (question.command != command) continue;
        if (!*question.list) return false;
        if (ui.ShowMessage(question.text, question.title, MessageBoxButtons::YesNo, MessageBoxIcon::Question) !=
            DialogYes)
            return false;
        // The list may have gone while the question was open (the window closed).
        if (!*question.list) return false;
        (*question.list)->ResetRequested = true;
        return true;
    }
    return false;
}
