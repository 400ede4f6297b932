/*
 * Lays out the link dialog each frame and returns settings only in the frame they are applied.
 * open_link_dialog copies the current link into the shared `editing` state, and link_dialog works
 * on that copy. Nothing here opens a socket or writes a file, so a cancelled edit has no effect on
 * the link.
 */
#include "host/link_dialog.h"

#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "host/dialog_frame.h"

namespace {

constexpr float WIDEST = 440.0f;
constexpr int LAST_PORT = 65535;

struct LinkDialog {
    bool opening = false;
    bool open = false;
    int listen_port = 0, peer_port = 0;
    char peer_host[256] = "";
} editing;

void port_field(const char* label, int& port) {
    ImGui::SetNextItemWidth(120.0f);
    // Step 0 leaves out the plus and minus buttons. An edit to 70000 becomes 65535, and one to 0
    // becomes 1.
    if (ImGui::InputInt(label, &port, 0)) port = std::clamp(port, 1, LAST_PORT);
}

}  // namespace

void open_link_dialog(const LinkSettings& now) {
    editing.opening = true;
    editing.open = now.open;
    editing.listen_port = now.listen_port;
    editing.peer_port = now.peer_port;
    // Longer hosts are cut to 255 characters, the most parse_ir_link_value takes.
    std::snprintf(editing.peer_host, sizeof editing.peer_host, "%s", now.peer_host.c_str());
}

std::optional<LinkSettings> link_dialog(bool from_command_line) {
    if (!begin_dialog("Infrared link", editing.opening, WIDEST)) return std::nullopt;
    wrapped_text("The walker's infrared port carried over UDP to one other program: another Stepwalker, or "
                 "stepwalker-peer.");
    if (from_command_line)
        wrapped_text("This run started with --ir. What you apply here takes effect now, and is remembered for runs "
                     "started without --ir.");
    ImGui::Spacing();
    ImGui::Checkbox("Open the link", &editing.open);
    if (!editing.open) ImGui::BeginDisabled();
    port_field("Listen on UDP port", editing.listen_port);
    ImGui::SetNextItemWidth(180.0f);
    ImGui::InputText("Peer's address", editing.peer_host, sizeof editing.peer_host);
    port_field("Peer's UDP port", editing.peer_port);
    ImGui::Spacing();
    // The ports swap roles for the peer: with 9000 and 9001 here, it listens on 9001 and calls
    // 9000.
    const std::string peer_hint = "A peer on this computer: stepwalker-peer --listen " + std::to_string(editing.peer_port) +
                                  " --walker 127.0.0.1:" + std::to_string(editing.listen_port);
    wrapped_text(peer_hint.c_str());
    if (!editing.open) ImGui::EndDisabled();
    std::optional<LinkSettings> applied;
    // Only a link that is to be open needs an address.
    const bool usable = !editing.open || editing.peer_host[0] != '\0';
    if (confirm_or_cancel("Apply", usable)) {
        applied = LinkSettings{editing.open, editing.listen_port, editing.peer_host, editing.peer_port};
    }
    ImGui::EndPopup();
    return applied;
}
