// What the window's dialogs share: a modal window centred over the walker, as wide as it may
// be in a narrow window, and a row of two buttons at its foot where Return confirms and Escape
// cancels.
#pragma once

// Opens the dialog when `opening` is set (and clears it), then begins it; true while it is
// open, and then end it with ImGui::EndPopup. `widest` in window pixels.
bool begin_dialog(const char* title, bool& opening, float widest);

// The same for a dialog that fills the window but for a margin (a chooser with lists).
bool begin_window_dialog(const char* title, bool& opening);

// The confirming button and Cancel; true in the frame the user confirms (the button, or
// Return while `enabled`). The dialog closes on either, or on Escape.
bool confirm_or_cancel(const char* confirm_label, bool enabled = true);

// A paragraph that wraps at the dialog's edge.
void wrapped_text(const char* text);
