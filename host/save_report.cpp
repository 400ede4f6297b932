/*
 * Puts a save's outcome into words, as a line of text or as an SDL message box. Both boxes about a
 * failed save take their first sentence from problem_text. The boxes are modal: the caller waits
 * until the user answers.
 */
#include "host/save_report.h"

#include <SDL.h>

#include "host/status_line.h"

namespace {

const char* const KEEP_RUNNING = "Keep running";

void show_box(Uint32 kind, const char* title, const std::string& text) {
    SDL_ShowSimpleMessageBox(kind, title, text.c_str(), nullptr);
}

std::string problem_text(const SaveOutcome& outcome) {
    return "Couldn't save " + file_name_of(outcome.path) + ": " + outcome.problem + ".";
}

}  // namespace

std::string save_message(const SaveOutcome& outcome) {
    // Failure is tested first; a notice matters only for a save that worked, and means it went to
    // another name.
    if (!outcome.saved) return "Not saved: " + outcome.problem;
    if (!outcome.notice.empty()) return "Saved as " + file_name_of(outcome.path) + ": the file it came from was replaced";
    return "Saved " + file_name_of(outcome.path);
}

void show_save_problem(const SaveOutcome& outcome) {
    show_box(SDL_MESSAGEBOX_ERROR, "Not saved",
             problem_text(outcome) + "\n\nThe walker keeps running; it is saved again every minute and when you quit.");
}

bool ask_to_leave_unsaved(const SaveOutcome& outcome, const char* title, const char* leave_label) {
    const SDL_MessageBoxButtonData buttons[] = {
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, KEEP_RUNNING},
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, leave_label},
    };
    // Kept in a named string because the box data holds only a pointer to its text.
    const std::string text = problem_text(outcome) + "\n\nThis walker's progress since its last save will be lost.";
    const SDL_MessageBoxData box{SDL_MESSAGEBOX_WARNING, nullptr, title, text.c_str(), 2, buttons, nullptr};
    int chosen = 1;  // a box that can't be shown never keeps the user from leaving
    if (SDL_ShowMessageBox(&box, &chosen) != 0) return true;
    // Only the leave button's id, 1, means leaving; Keep running gives 0.
    return chosen == 1;
}

void show_save_warning(const std::string& warning) { show_box(SDL_MESSAGEBOX_WARNING, "Can't save here", warning); }
