#include "host/walker_buttons.h"

#include <imgui.h>

#include "frontend/motion_mode.h"

namespace {

constexpr float SPACING = 4.0f;     // between two buttons of a group
constexpr float GROUP_GAP = 10.0f;  // between the walker's buttons and the motion toggles

struct WalkerButton {
    const char* label;
    u8 bit;
};

constexpr WalkerButton WALKER_BUTTONS[] = {
    {"Left", HOST_BUTTON_LEFT},
    {"Centre", HOST_BUTTON_CENTRE},
    {"Right", HOST_BUTTON_RIGHT},
};

// Every button of a group as wide as its longest label: the row fits the narrowest window.
float button_width(const char* longest_label) {
    return ImGui::CalcTextSize(longest_label).x + 2.0f * ImGui::GetStyle().FramePadding.x;
}
float walker_button_width() { return button_width("Centre"); }
float toggle_width() { return button_width("Walk"); }

float row_width() { return 3 * walker_button_width() + 3 * SPACING + GROUP_GAP + 2 * toggle_width(); }

// A toggle shows its state as a pressed-in button.
bool toggle(const char* label, bool on) {
    if (on) ImGui::PushStyleColor(ImGuiCol_Button, ImGui::GetStyleColorVec4(ImGuiCol_ButtonActive));
    const bool clicked = ImGui::Button(label, ImVec2(toggle_width(), 0.0f));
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
        if (button.bit != HOST_BUTTON_LEFT) ImGui::SameLine(0.0f, SPACING);
        ImGui::Button(button.label, ImVec2(walker_button_width(), 0.0f));
        if (ImGui::IsItemActive()) input.held |= button.bit;
    }
    ImGui::SameLine(0.0f, GROUP_GAP);
    input.toggle_walking = toggle("Walk", view.motion_mode == MOTION_WALKING);
    ImGui::SameLine(0.0f, SPACING);
    input.toggle_running = toggle("Run", view.motion_mode == MOTION_RUNNING);
    if (!view.enabled) ImGui::EndDisabled();
    return input;
}
