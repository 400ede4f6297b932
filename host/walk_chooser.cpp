/*
 * Lays out a dialog with two lists side by side and turns the user's pick into a send_walk
 * command. The selection and the textures live in one static `chooser` that lasts between frames.
 * In each frame that the dialog is open, walk_chooser brings the textures in line with the pack,
 * clamps the selection, draws both lists, which may change it, and only then reads it for the
 * summary line and the command. The texture lists run parallel to the library's lists, so one
 * index serves both.
 */
#include "host/walk_chooser.h"

#include <imgui.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "frontend/device_picture.h"
#include "host/dialog_frame.h"
#include "host/picture_texture.h"
#include "host/window_ui.h"

namespace {

constexpr const char* TITLE = "Send on a walk";
constexpr int PICTURE_WIDTH = 32, PICTURE_HEIGHT = 24;  // a route's picture and a walking frame
constexpr int PICTURE_SCALE = 2;
constexpr float ROW_PADDING = 4.0f;
constexpr ImU32 DIM_TEXT = IM_COL32(0x98, 0xA8, 0x88, 0xFF);  // between the walker's two lightest greys

// The selection outlasts the dialog: close_walk_chooser drops the textures but leaves `route` and
// `pal` as they are.
struct Chooser {
    bool opening = false;
    std::size_t route = 0, pal = 0;  // indexes into the library's lists
    const ContentPack* pictured = nullptr;  // the pack the textures show
    std::vector<std::unique_ptr<PictureTexture>> routes, pals;
} chooser;

std::unique_ptr<PictureTexture> texture_of(const std::vector<u8>& picture) {
    auto texture = std::make_unique<PictureTexture>();
    texture->set(window_ui_renderer(), picture_levels(picture.data(), picture.size(), PICTURE_WIDTH, PICTURE_HEIGHT),
                 PICTURE_WIDTH, PICTURE_HEIGHT);
    return texture;
}

void make_textures(const ContentPack& pack) {
    // Textures are made once per pack, not in each frame. The pack is told by its address, so
    // close_walk_chooser has to be called before other contents appear at the same address.
    if (chooser.pictured == &pack) return;
    close_walk_chooser();
    for (const PackRoute& route : pack.library.routes) chooser.routes.push_back(texture_of(route.picture));
    for (const PackPal& pal : pack.library.pals) {
        const PackCreature* creature = pack.library.creature(pal.creature);
        // A pal whose creature isn't in the library still gets a texture, from an empty picture;
        // skipping it would shift the ones after it against library.pals.
        chooser.pals.push_back(texture_of(creature != nullptr ? creature->walk : std::vector<u8>{}));  // its first frame
    }
    chooser.pictured = &pack;
}

std::string creature_name(const ContentLibrary& library, u16 id) {
    const PackCreature* creature = library.creature(id);
    return creature != nullptr ? creature->name : "?";
}

// The creatures met on the route, the one met any time first.
std::string creatures_met(const ContentLibrary& library, const PackRoute& route) {
    std::string words;
    for (auto it = route.creatures.rbegin(); it != route.creatures.rend(); ++it)
        words += (words.empty() ? "" : ", ") + creature_name(library, it->id);
    return words;
}

// When a route's creatures show up, and what is found on it, for its row's tooltip.
std::string route_details(const ContentLibrary& library, const PackRoute& route) {
    std::string text = route.name + " (variant " + route.variant + ")\n";
    for (auto it = route.creatures.rbegin(); it != route.creatures.rend(); ++it) {
        // A creature of level 8 with 500 steps reads "level 8, from 500 steps"; with 0 steps it
        // reads "level 8, any time".
        text += "meets " + creature_name(library, it->id) + ", level " + std::to_string(it->level) +
                (it->steps == 0 ? std::string(", any time") : ", from " + std::to_string(it->steps) + " steps") + "\n";
    }
    text += "finds";
    for (const PackRouteItem& item : route.items) {
        const PackItem* found = library.item(item.id);
        // The first item is told by its address, so an item listed twice still gets its comma.
        text += (&item == &route.items.front() ? " " : ", ") + (found != nullptr ? found->name : std::string("?"));
    }
    return text;
}

// One row of a list: the picture, a name (wrapped at the list's edge) and a dim line under it
// (cut at the edge), and a tooltip when there is one; true when it was clicked.
bool picture_row(const char* id, bool selected, const PictureTexture& picture, const std::string& name,
                 const std::string& under, const std::string& tooltip = "") {
    // 24 * 2 + 2 * 4 = 56 pixels.
    const float height = PICTURE_HEIGHT * PICTURE_SCALE + 2.0f * ROW_PADDING;
    const ImVec2 start = ImGui::GetCursorScreenPos();
    // The selectable goes first and covers the whole row, so a click anywhere on it counts. The
    // picture and the words are then drawn over it from `start`, and the cursor returns to `after`
    // so that the next row begins below the selectable, however tall the words came out.
    const bool clicked = ImGui::Selectable(id, selected, 0, ImVec2(0.0f, height));
    if (!tooltip.empty() && ImGui::IsItemHovered()) ImGui::SetTooltip("%s", tooltip.c_str());
    const ImVec2 after = ImGui::GetCursorScreenPos();
    ImGui::SetCursorScreenPos(ImVec2(start.x + ROW_PADDING, start.y + ROW_PADDING));
    picture.draw(PICTURE_SCALE);
    ImGui::SameLine();
    ImGui::BeginGroup();
    ImGui::Dummy(ImVec2(0.0f, 2.0f));
    ImGui::PushTextWrapPos(0.0f);
    ImGui::TextUnformatted(name.c_str());
    ImGui::PopTextWrapPos();
    ImGui::PushStyleColor(ImGuiCol_Text, ImGui::ColorConvertU32ToFloat4(DIM_TEXT));
    ImGui::TextUnformatted(under.c_str());
    ImGui::PopStyleColor();
    ImGui::EndGroup();
    ImGui::SetCursorScreenPos(after);
    return clicked;
}

void route_list(const ContentLibrary& library, float height) {
    ImGui::BeginChild("routes", ImVec2(ImGui::GetContentRegionAvail().x * 0.5f - 4.0f, height), true);
    ImGui::TextUnformatted("Route");
    ImGui::Separator();
    for (std::size_t i = 0; i < library.routes.size(); ++i) {
        const PackRoute& route = library.routes[i];
        // ImGui doesn't show what follows "##", but it still tells the rows apart by it, so the
        // numbers have to differ within the list.
        const std::string id = "##route" + std::to_string(route.number);
        if (picture_row(id.c_str(), chooser.route == i, *chooser.routes[i], route.name,
                        "route " + std::to_string(route.number) + " · " + creatures_met(library, route),
                        route_details(library, route)))
            chooser.route = i;
    }
    ImGui::EndChild();
}

// Takes the width that the route list left over. Its rows have no tooltip, and chooser.pals must
// already match the library, as make_textures leaves it.
void pal_list(const ContentLibrary& library, float height) {
    ImGui::BeginChild("pals", ImVec2(0.0f, height), true);
    ImGui::TextUnformatted("Pal");
    ImGui::Separator();
    for (std::size_t i = 0; i < library.pals.size(); ++i) {
        const PackPal& pal = library.pals[i];
        const std::string id = "##pal" + std::to_string(pal.number);
        if (picture_row(id.c_str(), chooser.pal == i, *chooser.pals[i], creature_name(library, pal.creature),
                        "pal " + std::to_string(pal.number) + " · level " + std::to_string(pal.level)))
            chooser.pal = i;
    }
    ImGui::EndChild();
}

}  // namespace

// Only raises the flag; the dialog itself begins in the next call of walk_chooser.
void open_walk_chooser() { chooser.opening = true; }

std::optional<PeerCommand> walk_chooser(const ContentPack* pack) {
    if (!begin_window_dialog(TITLE, chooser.opening)) return std::nullopt;
    std::optional<PeerCommand> command;
    // This has to come before the clamping below: on an empty list size() - 1 would wrap round to
    // the largest index. The dialog still shows, with the reason and its confirm button given
    // false.
    if (pack == nullptr || pack->library.routes.empty() || pack->library.pals.empty()) {
        wrapped_text("The content pack holds no routes or no pals to send.");
        confirm_or_cancel("Send on the walk", false);
        ImGui::EndPopup();
        return command;
    }
    const ContentLibrary& library = pack->library;
    make_textures(*pack);
    // The selection may come from a longer list: index 9 in a pack of 4 routes becomes 3.
    chooser.route = std::min(chooser.route, library.routes.size() - 1);
    chooser.pal = std::min(chooser.pal, library.pals.size() - 1);
    // Leaves two rows below the lists, for the choice and the buttons. The lists take the rest,
    // but at least 80 pixels.
    const float footer = ImGui::GetFrameHeightWithSpacing() * 2.0f + ImGui::GetStyle().ItemSpacing.y;
    const float lists = std::max(ImGui::GetContentRegionAvail().y - footer, 80.0f);
    route_list(library, lists);
    ImGui::SameLine();
    pal_list(library, lists);

    const PackRoute& route = library.routes[chooser.route];
    const PackPal& pal = library.pals[chooser.pal];
    const std::string choice = creature_name(library, pal.creature) + " walks " + route.name;
    ImGui::TextUnformatted(choice.c_str());
    if (confirm_or_cancel("Send on the walk")) {
        // The command carries the pack's own route and pal numbers, not the list indexes.
        command = PeerCommand{};
        command->kind = PeerCommandKind::send_walk;
        command->number = route.number;
        command->pal = pal.number;
    }
    ImGui::EndPopup();
    return command;
}

// Forgetting the pack makes the next make_textures build everything again, even for the same one.
void close_walk_chooser() {
    chooser.routes.clear();
    chooser.pals.clear();
    chooser.pictured = nullptr;
}
