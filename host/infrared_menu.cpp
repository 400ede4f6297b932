/*
 * Draws the Infrared menu with ImGui and turns the user's choices into fields of an
 * InfraredRequest. Items that need no further choice write their command into the request at once;
 * the others open a dialog, which infrared_dialogs polls for an answer. Neither function clears
 * the request, so when both fill the same one, a dialog's command replaces the menu's.
 */
#include "host/infrared_menu.h"

#include <imgui.h>

#include "host/link_dialog.h"
#include "host/peer_dialogs.h"
#include "host/walk_chooser.h"

namespace {

void run_at_once(InfraredRequest& out, PeerCommandKind kind) {
    PeerCommand command;
    command.kind = kind;
    out.command = command;
}

}  // namespace

void infrared_menu(const InfraredView& view, InfraredRequest& out) {
    // EndMenu may only follow a BeginMenu that returned true, hence the early return.
    if (!ImGui::BeginMenu("Infrared")) return;
    if (ImGui::MenuItem("Link...", view.link.open ? "on" : "off")) open_link_dialog(view.link);
    ImGui::Separator();
    if (ImGui::MenuItem("Register this walker...")) open_register_dialog();
    if (ImGui::MenuItem("Send on a walk...")) open_walk_chooser();
    if (ImGui::MenuItem("Bring back from the walk")) run_at_once(out, PeerCommandKind::return_walk);
    if (ImGui::MenuItem("Read the walker")) run_at_once(out, PeerCommandKind::read);
    if (ImGui::MenuItem("Give a gift...")) open_gift_dialog();
    if (ImGui::MenuItem("Offer a special event...")) open_event_dialog();
    if (ImGui::MenuItem("Set the walker's clock")) run_at_once(out, PeerCommandKind::sync_clock);
    ImGui::Separator();
    if (ImGui::MenuItem("Meet another walker...")) out.meet = true;
    ImGui::Separator();
    if (ImGui::MenuItem("Factory test...")) open_factory_test_dialog();
    ImGui::Separator();
    // "Esc" is only a label here, as ImGui doesn't act on it; view.busy enables the item.
    if (ImGui::MenuItem("Stop", "Esc", false, view.busy)) out.stop = true;
    ImGui::EndMenu();
}

void infrared_dialogs(const InfraredView& view, InfraredRequest& out) {
    if (std::optional<LinkSettings> link = link_dialog(view.link_from_command_line)) out.link = link;
    std::optional<PeerCommand> command = register_dialog(view.pack);
    // Once one dialog answers, those after it aren't called in this pass.
    if (!command) command = walk_chooser(view.pack);
    if (!command) command = gift_dialog();
    if (!command) command = event_dialog();
    if (!command) command = factory_test_dialog();
    if (command) out.command = command;
}

void close_infrared_dialogs() {
    close_register_dialog();
    close_walk_chooser();
}
