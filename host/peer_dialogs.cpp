/*
 * Lays out four dialogs, one call per frame, and turns a confirmed one into a PeerCommand. An open
 * function only raises a flag in its dialog's static state; the layout function hands that flag to
 * begin_dialog and returns nothing when that gives false. Once it gives true, ImGui::EndPopup has
 * to be reached, so the command waits in a local and is returned last. What the user typed or
 * chose also lives in the static state, so it is still there at the next opening.
 */
#include "host/peer_dialogs.h"

#include <imgui.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>

#include "frontend/device_picture.h"
#include "frontend/name_picture.h"
#include "host/dialog_frame.h"
#include "host/picture_texture.h"
#include "host/window_ui.h"

namespace {

constexpr float WIDEST = 420.0f;
constexpr int NAME_WIDTH = 80, NAME_HEIGHT = 16;  // My Card's name picture
constexpr int PREVIEW_SCALE = 2;
// Both gift limits are inclusive: items 0-3 and specials 0-7 make twelve entries in gifts().
constexpr int LAST_ITEM_GIFT = 3, LAST_SPECIAL_GIFT = 7, LAST_EVENT = 127;

// ---- Register this walker ----

struct RegisterDialog {
    bool opening = false;
    // The text field is given the array's full size and keeps one byte of it for the closing zero,
    // which leaves 16 to type.
    char name[17] = "";  // 1–16 characters
    std::string drawn;   // the name the preview shows
    // This is a static object, so its destructor runs only at program exit; close_register_dialog
    // lets go of the texture earlier.
    PictureTexture preview;
} registering;

// Only the characters the pack's font draws (and the space) can be typed.
int font_characters_only(ImGuiInputTextCallbackData* data) {
    const PackFont* font = static_cast<const PackFont*>(data->UserData);
    const ImWchar c = data->EventChar;
    // The c < 128 test must come before the cast to char, or a wide code could wrap onto a glyph:
    // 321 would become 65, 'A'.
    if (c == ' ' || (c < 128 && font != nullptr && font->glyphs.count(static_cast<char>(c)) != 0)) return 0;
    return 1;
}

// False for an empty name and for one of spaces alone, so neither counts as a name to register.
bool has_ink(const char* name) {
    for (const char* c = name; *c != '\0'; ++c)
        if (*c != ' ') return true;
    return false;
}

void name_preview(const ContentPack& pack) {
    // The picture is made again only when the name changed, not in each frame. The appearing test
    // covers what the name can't tell: the first opening, where both names are empty, and an
    // opening after close_register_dialog emptied the texture.
    if (registering.drawn != registering.name || ImGui::IsWindowAppearing()) {
        registering.drawn = registering.name;
        const std::vector<u8> picture = name_picture(pack.font, registering.drawn);
        registering.preview.set(window_ui_renderer(), picture_levels(picture.data(), picture.size(), NAME_WIDTH, NAME_HEIGHT),
                                NAME_WIDTH, NAME_HEIGHT);
    }
    ImGui::TextUnformatted("My Card will show:");
    registering.preview.draw(PREVIEW_SCALE);
}

// ---- Give a gift ----

struct Gift {
    PeerCommandKind kind;
    int number;
};

struct GiftDialog {
    bool opening = false;
    int chosen = 0;  // into gifts()
} giving;

// Built once, on the first call. The order matters: the dialog's choice is an index into this
// list, with items at 0-3 and specials from 4, so index 5 is special gift 1.
const std::vector<Gift>& gifts() {
    static const std::vector<Gift> all = [] {
        std::vector<Gift> list;
        for (int n = 0; n <= LAST_ITEM_GIFT; ++n) list.push_back({PeerCommandKind::gift_item, n});
        for (int n = 0; n <= LAST_SPECIAL_GIFT; ++n) list.push_back({PeerCommandKind::gift_special, n});
        return list;
    }();
    return all;
}

std::string gift_label(const Gift& gift) {
    return std::string(gift.kind == PeerCommandKind::gift_item ? "Item gift " : "Special gift ") + std::to_string(gift.number) +
           ": " + gift_shows(gift.kind, gift.number);
}

// ---- Offer a special event ----

struct EventDialog {
    bool opening = false;
    int number = 0;
} offering;

// ---- Factory test ----

struct FactoryMode {
    int number;
    const char* words;
};
// The position here is what the radio buttons store and `number` is what the walker is sent, and
// the two differ: position 1 sends mode 0. Position 0 is the one chosen at first, the mode that
// keeps the display settings.
constexpr FactoryMode FACTORY_MODES[] = {
    {2, "Mode 2: keep the display settings"},
    {0, "Mode 0: rewrite the display settings"},
    {3, "Mode 3: rewrite the display settings, then reset"},
};

struct FactoryDialog {
    bool opening = false;
    int mode = 0;  // into FACTORY_MODES
} testing;

// The default number serves the registration, which has no number to choose.
PeerCommand command_of(PeerCommandKind kind, int number = 1) {
    PeerCommand command;
    command.kind = kind;
    command.number = number;
    return command;
}

}  // namespace

void open_register_dialog() { registering.opening = true; }
void open_gift_dialog() { giving.opening = true; }
void open_event_dialog() { offering.opening = true; }
void open_factory_test_dialog() { testing.opening = true; }

// Without a pack there is no preview and the filter passes only spaces, so has_ink can then hold
// only for a name typed earlier, while there was a pack.
std::optional<PeerCommand> register_dialog(const ContentPack* pack) {
    if (!begin_dialog("Register this walker", registering.opening, WIDEST)) return std::nullopt;
    wrapped_text("The walker becomes one of ours: the content pack's pages, your name as its owner, and a full "
                 "reset, after which it starts afresh.");
    ImGui::Spacing();
    // Only in the first frame: asking in each one would keep pulling the focus back from the
    // buttons.
    if (ImGui::IsWindowAppearing()) ImGui::SetKeyboardFocusHere();
    ImGui::SetNextItemWidth(180.0f);
    // ImGui's user data is a plain void*, hence the const_cast; the filter only reads the font.
    ImGui::InputText("Owner's name", registering.name, sizeof registering.name, ImGuiInputTextFlags_CallbackCharFilter,
                     font_characters_only, pack != nullptr ? const_cast<PackFont*>(&pack->font) : nullptr);
    if (pack != nullptr) name_preview(*pack);
    std::optional<PeerCommand> command;
    if (confirm_or_cancel("Register", has_ink(registering.name))) {
        command = command_of(PeerCommandKind::register_walker);
        command->owner = registering.name;
    }
    ImGui::EndPopup();
    return command;
}

std::optional<PeerCommand> gift_dialog() {
    if (!begin_dialog("Give a gift", giving.opening, WIDEST)) return std::nullopt;
    ImGui::TextUnformatted("The walker shows:");
    for (std::size_t i = 0; i < gifts().size(); ++i) {
        // The line goes above index 4, the first special gift.
        if (i == static_cast<std::size_t>(LAST_ITEM_GIFT + 1)) ImGui::Separator();
        ImGui::RadioButton(gift_label(gifts()[i]).c_str(), &giving.chosen, static_cast<int>(i));
    }
    std::optional<PeerCommand> command;
    if (confirm_or_cancel("Give")) {
        const Gift& gift = gifts()[static_cast<std::size_t>(giving.chosen)];
        command = command_of(gift.kind, gift.number);
    }
    ImGui::EndPopup();
    return command;
}

std::optional<PeerCommand> event_dialog() {
    if (!begin_dialog("Offer a special event", offering.opening, WIDEST)) return std::nullopt;
    wrapped_text("A walker takes each special event once: one it has received before is refused.");
    ImGui::Spacing();
    ImGui::SetNextItemWidth(120.0f);
    // Typed numbers can be out of range, so each change is clamped: 200 becomes 127 and -5 becomes
    // 0. Since it starts at 0, the number sent is always in range.
    if (ImGui::InputInt("Event (0-127)", &offering.number)) offering.number = std::clamp(offering.number, 0, LAST_EVENT);
    std::optional<PeerCommand> command;
    if (confirm_or_cancel("Offer")) command = command_of(PeerCommandKind::event, offering.number);
    ImGui::EndPopup();
    return command;
}

std::optional<PeerCommand> factory_test_dialog() {
    if (!begin_dialog("Factory test", testing.opening, WIDEST)) return std::nullopt;
    wrapped_text(factory_test_warning().c_str());
    ImGui::Spacing();
    for (int i = 0; i < static_cast<int>(std::size(FACTORY_MODES)); ++i)
        ImGui::RadioButton(FACTORY_MODES[i].words, &testing.mode, i);
    std::optional<PeerCommand> command;
    if (confirm_or_cancel("Erase and run the self test"))
        command = command_of(PeerCommandKind::factory_test, FACTORY_MODES[testing.mode].number);
    ImGui::EndPopup();
    return command;
}

void close_register_dialog() { registering.preview.release(); }
