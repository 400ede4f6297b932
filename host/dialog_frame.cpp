/*
 * Dialogs here are ImGui modal popups, built anew each frame. A caller sets its opening flag once,
 * calls one of the two begin functions every frame, and when that returns true draws the contents,
 * the button row and EndPopup. Closing happens inside the button row, so the caller only acts on
 * its result.
 */
#include "host/dialog_frame.h"

#include <imgui.h>

#include <algorithm>

#include "host/window_ui.h"

namespace {

constexpr float MARGIN = 8.0f;  // around the dialog in a narrow window

void open_when_asked(const char* title, bool& opening) {
    if (!opening) return;
    ImGui::OpenPopup(title);
    opening = false;
}

}  // namespace

bool begin_dialog(const char* title, bool& opening, float widest) {
    open_when_asked(title, opening);
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    // With widest 360, a viewport 400 wide gives min(384, 360) = 360, and one 300 wide gives 284.
    const float width = std::min(viewport->Size.x - 2.0f * MARGIN, widest);
    ImGui::SetNextWindowPos(viewport->GetCenter(), ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
    // Equal least and greatest widths fix the width, leaving auto-resize to choose only the
    // height, up to the viewport less its margins.
    ImGui::SetNextWindowSizeConstraints(ImVec2(width, 0.0f), ImVec2(width, viewport->Size.y - 2.0f * MARGIN));
    return ImGui::BeginPopupModal(title, nullptr, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings);
}

bool begin_window_dialog(const char* title, bool& opening) {
    open_when_asked(title, opening);
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(viewport->GetCenter(), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowSize(ImVec2(viewport->Size.x - 2.0f * MARGIN, viewport->Size.y - 2.0f * MARGIN), ImGuiCond_Always);
    return ImGui::BeginPopupModal(title, nullptr, ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings);
}

bool confirm_or_cancel(const char* confirm_label, bool enabled) {
    ImGui::Spacing();
    if (!enabled) ImGui::BeginDisabled();
    const float confirm_width = std::max(80.0f, ImGui::CalcTextSize(confirm_label).x + 16.0f);
    bool confirmed = ImGui::Button(confirm_label, ImVec2(confirm_width, 0.0f));
    if (!enabled) ImGui::EndDisabled();
    // The keys bypass the button, so its disabled state doesn't stop them; enabled has to be
    // tested here too.
    confirmed = enabled && (confirmed || window_ui_key_pressed(SDLK_RETURN) || window_ui_key_pressed(SDLK_KP_ENTER));
    ImGui::SameLine();
    // Confirming short-circuits the rest: Cancel isn't drawn in that frame, and Return wins over
    // Escape.
    if (confirmed || ImGui::Button("Cancel", ImVec2(80.0f, 0.0f)) || window_ui_key_pressed(SDLK_ESCAPE))
        ImGui::CloseCurrentPopup();
    return confirmed;
}

void wrapped_text(const char* text) {
    ImGui::PushTextWrapPos(0.0f);
    ImGui::TextUnformatted(text);
    ImGui::PopTextWrapPos();
}
