#include "host/walker_buttons.h"

#include <imgui.h>

#include "frontend/motion_mode.h"

namespace {

constexpr float WALKER_BUTTON_WIDTH = 56.0f;
constexpr float TOGGLE_WIDTH = 44.0f;
constexpr float GROUP_GAP = 24.0f;  // between the walker's buttons and the motion toggles

struct WalkerButton {
    const char* label;
    u8 bit;
};

constexpr WalkerButton WALKER_BUTTONS[] = {
    {"Left", HOST_BUTTON_LEFT},
    {"Centre", HOST_BUTTON_CENTRE},
    {"Right", HOST_BUTTON_RIGHT},
};

float row_width() {
    const float spacing = ImGui::GetStyle().ItemSpacing.x;
    return 3 * WALKER_BUTTON_WIDTH + 2 * spacing + GROUP_GAP + 2 * TOGGLE_WIDTH + spacing;
}

// A toggle shows its state as a pressed-in button.
bool toggle(const char* label, bool on) {
    if (on) ImGui::PushStyleColor(ImGuiCol_Button, ImGui::GetStyleColorVec4(ImGuiCol_ButtonActive));
    const bool clicked = ImGui::Button(label, ImVec2(TOGGLE_WIDTH, 0.0f));
    if (on) ImGui::PopStyleColor();
    return clicked;
}

}  // namespace

// Measured from the font and the style, which are there before the first frame.
float walker_buttons_height() {
    const ImGuiStyle& style = ImGui::GetStyle();
    return ImGui::GetIO().Fonts->Fonts[0]->FontSize + 2.0f * style.FramePadding.y + style.ItemSpacing.y;
}

WalkerButtonsInput walker_buttons_row(const WalkerButtonsView& view) {
    WalkerButtonsInput input;
    const float free = ImGui::GetContentRegionAvail().x - row_width();
    if (free > 0.0f) ImGui::SetCursorPosX(ImGui::GetCursorPosX() + free / 2.0f);
    if (!view.enabled) ImGui::BeginDisabled();
    for (const WalkerButton& button : WALKER_BUTTONS) {
        if (button.bit != HOST_BUTTON_LEFT) ImGui::SameLine();
        ImGui::Button(button.label, ImVec2(WALKER_BUTTON_WIDTH, 0.0f));
        if (ImGui::IsItemActive()) input.held |= button.bit;
    }
    ImGui::SameLine(0.0f, GROUP_GAP);
    input.toggle_walking = toggle("Walk", view.motion_mode == MOTION_WALKING);
    ImGui::SameLine();
    input.toggle_running = toggle("Run", view.motion_mode == MOTION_RUNNING);
    if (!view.enabled) ImGui::EndDisabled();
    return input;
}
