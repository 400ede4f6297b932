#include "host/reset_dialog.h"

#include <imgui.h>

namespace {

constexpr const char* TITLE = "Reset walker";
bool opening = false;

}  // namespace

void open_reset_dialog() { opening = true; }

bool reset_dialog() {
    if (opening) {
        ImGui::OpenPopup(TITLE);
        opening = false;
    }
    ImGui::SetNextWindowPos(ImGui::GetMainViewport()->GetCenter(), ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
    if (!ImGui::BeginPopupModal(TITLE, nullptr, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings))
        return false;
    ImGui::TextUnformatted("Start the walker afresh from its EEPROM, as when its\n"
                           "battery is taken out? What it shows and does now is\n"
                           "dropped: a screen it can't leave, a sound, a connection.\n"
                           "Its steps, watts and clock go back to what it last kept\n"
                           "in its EEPROM (at most an hour ago); its companion,\n"
                           "walk and journal stay.");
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
