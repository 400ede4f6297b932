/*
 * Asks for confirmation before a reset and reports the answer; the reset itself is left to the
 * caller. The open function raises a flag that the layout function passes to begin_dialog in a
 * later call.
 */
#include "host/reset_dialog.h"

#include <imgui.h>

#include "host/dialog_frame.h"

namespace {

constexpr float WIDEST = 400.0f;  // window pixels
bool opening = false;

}  // namespace

void open_reset_dialog() { opening = true; }

bool reset_dialog() {
    if (!begin_dialog("Reset walker", opening, WIDEST)) return false;
    wrapped_text("Start the walker afresh from its EEPROM, as when its battery is taken out?");
    ImGui::Spacing();
    wrapped_text("What it shows and does now is dropped: a screen it can't leave, a sound, a connection. Its steps, "
                 "watts and clock go back to what it last kept in its EEPROM (at most an hour ago); its companion, "
                 "walk and journal stay.");
    const bool confirmed = confirm_or_cancel("Reset");
    // Needed on both answers, so the result is held until the popup is ended.
    ImGui::EndPopup();
    return confirmed;
}
