#include "host/reset_dialog.h"

#include <imgui.h>

#include <algorithm>

namespace {

constexpr const char* TITLE = "Reset walker";
constexpr float WIDEST = 400.0f;  // window pixels
constexpr float MARGIN = 8.0f;    // around the dialog in a narrow window
bool opening = false;

}  // namespace

void open_reset_dialog() { opening = true; }

bool reset_dialog() {
    if (opening) {
        ImGui::OpenPopup(TITLE);
        opening = false;
    }
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    const float width = std::min(viewport->Size.x - 2.0f * MARGIN, WIDEST);
    ImGui::SetNextWindowPos(viewport->GetCenter(), ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowSizeConstraints(ImVec2(width, 0.0f), ImVec2(width, viewport->Size.y));
    if (!ImGui::BeginPopupModal(TITLE, nullptr, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings))
        return false;
    ImGui::PushTextWrapPos(0.0f);  // wrap at the window's edge
    ImGui::TextUnformatted("Start the walker afresh from its EEPROM, as when its battery is taken out?");
    ImGui::Spacing();
    ImGui::TextUnformatted("What it shows and does now is dropped: a screen it can't leave, a sound, a "
                           "connection. Its steps, watts and clock go back to what it last kept in its "
                           "EEPROM (at most an hour ago); its companion, walk and journal stay.");
    ImGui::PopTextWrapPos();
    ImGui::Spacing();
    bool confirmed = ImGui::Button("Reset", ImVec2(80.0f, 0.0f)) ||
                     ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter), false);
    ImGui::SameLine();
    if (confirmed || ImGui::Button("Cancel", ImVec2(80.0f, 0.0f)) ||
        ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false))
        ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
    return confirmed;
}
