/*
 * Builds the menus, the strip below the screen and the small windows anew for each frame and
 * returns what the user chose. open_window_ui has to come first, since even the height functions
 * read the context's font and style. After that, events go to window_ui_event, build_window_ui
 * lays out a frame and render_window_ui draws it. What outlives a frame is held in variables of
 * this file: the open views, the keys pressed and a countdown of frames still wanted. Events add
 * keys and restart the countdown; building a frame clears the keys and steps the countdown.
 */
#include "host/window_ui.h"

#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_impl_sdl.h>
#include <imgui_impl_sdlrenderer.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "host/interactive_loop.h"
#include "host/reset_dialog.h"

namespace {

constexpr int LARGEST_MENU_SCALE = 10;
constexpr float BOTTOM_PADDING = 4.0f;
constexpr ImWchar EM_DASH = 0x2014;
constexpr ImWchar ELLIPSIS = 0x2026;

// Borrowed from the caller of open_window_ui; closing the widgets doesn't destroy it.
SDL_Renderer* widget_renderer = nullptr;
// Keys pressed since the last frame: a tap whose press and release both come before the next
// frame would be lost to the widgets, which only see which keys are down.
std::vector<SDL_Keycode> keys_pressed;
// Also cleared by ImGui, through the pointer given to Begin, when the view's close button is
// clicked.
bool keys_open = false;
bool about_open = false;
// Set to 3 by an event or by closing the menus, stepped down once per frame built.
int frames_to_settle = 0;

// ImGui takes channels from 0 to 1: 0xFF1E241B has red 0x1E, so 30 / 255, about 0.12. The alpha
// byte is ignored and the colour is opaque.
ImVec4 colour_of(u32 argb) {
    return ImVec4(((argb >> 16) & 0xFF) / 255.0f, ((argb >> 8) & 0xFF) / 255.0f, (argb & 0xFF) / 255.0f, 1.0f);
}

// The built-in font has no long dash and no ellipsis: glyphs of our own, a line across the
// middle and three dots on the baseline.
bool em_dash_ink(int x, int y) { return y == 7 && x < 10; }
bool ellipsis_ink(int x, int y) { return y == 10 && (x == 1 || x == 4 || x == 7); }

// Works in two passes, because the rectangles get their places in the atlas only when it is built:
// reserve them, build, then paint. It has to run before the first frame, when the renderer backend
// makes its texture from the atlas.
void add_own_glyphs(ImGuiIO& io) {
    struct OwnGlyph {
        ImWchar code;
        bool (*ink)(int x, int y);
        int rect = 0;
    } glyphs[] = {{EM_DASH, em_dash_ink}, {ELLIPSIS, ellipsis_ink}};
    ImFont* font = io.Fonts->AddFontDefault();
    const int width = 10;
    const int height = 13;
    // The advance is one pixel wider than the glyph, so two dashes in a row, each ten pixels of
    // ink, stay one pixel apart.
    for (OwnGlyph& glyph : glyphs)
        glyph.rect = io.Fonts->AddCustomRectFontGlyph(font, glyph.code, width, height, static_cast<float>(width + 1));
    io.Fonts->Build();
    unsigned char* pixels = nullptr;
    int atlas_width = 0, atlas_height = 0;
    // The atlas keeps this buffer and gives the same one to the renderer backend later, so what is
    // painted here reaches the texture.
    io.Fonts->GetTexDataAsRGBA32(&pixels, &atlas_width, &atlas_height);
    for (const OwnGlyph& glyph : glyphs) {
        const ImFontAtlasCustomRect* rect = io.Fonts->GetCustomRectByIndex(glyph.rect);
        // The ink is white because ImGui multiplies the texture by the text colour; the other
        // pixels are transparent. The atlas is one block of rows, so a pixel's index is its row
        // times the atlas width plus its column.
        for (int y = 0; y < rect->Height; ++y)
            for (int x = 0; x < rect->Width; ++x)
                reinterpret_cast<ImU32*>(pixels)[(rect->Y + y) * atlas_width + rect->X + x] =
                    glyph.ink(x, y) ? IM_COL32(255, 255, 255, 255) : IM_COL32(255, 255, 255, 0);
    }
}

void set_style() {
    // Sets the whole colour table, so it goes first; colours not named below keep the dark theme's
    // values.
    ImGui::StyleColorsDark();
    ImGuiStyle& style = ImGui::GetStyle();
    style.WindowRounding = 0.0f;
    style.WindowBorderSize = 0.0f;
    style.Colors[ImGuiCol_WindowBg] = colour_of(0xFF1E241B);
    style.Colors[ImGuiCol_MenuBarBg] = colour_of(0xFF283020);
    style.Colors[ImGuiCol_PopupBg] = colour_of(0xFF283020);
    style.Colors[ImGuiCol_Text] = colour_of(DISPLAY_PALETTE[0]);
    style.Colors[ImGuiCol_Header] = colour_of(0xFF586850);
    style.Colors[ImGuiCol_HeaderHovered] = colour_of(0xFF687860);
    style.Colors[ImGuiCol_Button] = colour_of(0xFF404C38);
    style.Colors[ImGuiCol_ButtonHovered] = colour_of(0xFF586850);
    style.Colors[ImGuiCol_ButtonActive] = colour_of(0xFF687860);
    style.Colors[ImGuiCol_FrameBg] = colour_of(DISPLAY_SURROUND);
    style.Colors[ImGuiCol_FrameBgHovered] = colour_of(0xFF586850);
    style.Colors[ImGuiCol_FrameBgActive] = colour_of(0xFF586850);
    style.Colors[ImGuiCol_SliderGrab] = colour_of(DISPLAY_PALETTE[1]);
    style.Colors[ImGuiCol_SliderGrabActive] = colour_of(DISPLAY_PALETTE[0]);
    style.Colors[ImGuiCol_TitleBg] = colour_of(0xFF283020);
    style.Colors[ImGuiCol_TitleBgActive] = colour_of(0xFF586850);
}

// There is one slot for the action, so a later choice in the same frame would replace an earlier
// one.
void request(WindowUiRequest& out, WindowAction action) { out.action = action; }

void file_menu(const WindowUiView& view, WindowUiRequest& out) {
    // EndMenu may be called only when BeginMenu returned true, hence the early return in each
    // menu.
    if (!ImGui::BeginMenu("File")) return;
    // The shortcut is only text to ImGui; the key itself is handled through window_action_for.
    if (ImGui::MenuItem("Open walker...", "Ctrl+O")) request(out, WindowAction::open_walker);
    if (ImGui::BeginMenu("Open recent", !view.recent_files.empty())) {
        // A recent file comes back in open_path with the action left at none, so the caller has to
        // look at both.
        for (const std::string& path : view.recent_files)
            if (ImGui::MenuItem(path.c_str())) out.open_path = path;
        ImGui::EndMenu();
    }
    if (ImGui::MenuItem("Save now", "Ctrl+S")) request(out, WindowAction::save_now);
    if (ImGui::MenuItem("Screenshot", "F12")) request(out, WindowAction::screenshot);
    ImGui::Separator();
    if (ImGui::MenuItem("Quit", "Esc")) request(out, WindowAction::quit);
    ImGui::EndMenu();
}

void emulation_menu(const WindowUiView& view, WindowUiRequest& out) {
    if (!ImGui::BeginMenu("Emulation")) return;
    if (ImGui::MenuItem("Pause", "P", view.paused)) request(out, WindowAction::toggle_pause);
    // A menu choice has no key-up to end it, so it toggles, while Tab switches on when pressed and
    // off when released.
    if (ImGui::MenuItem("Fast-forward", "hold Tab", view.fast_forward)) request(out, WindowAction::toggle_fast_forward);
    if (ImGui::MenuItem("Mute", "M", view.muted)) request(out, WindowAction::toggle_mute);
    // The slider works on a copy, since the view is read-only. A value goes out only in a frame
    // where it changed; otherwise the request keeps its -1.
    int volume = view.volume_percent;
    ImGui::SetNextItemWidth(120.0f);
    if (ImGui::SliderInt("Volume", &volume, 0, 100, "%d%%")) out.volume_percent = volume;
    ImGui::Separator();
    // Only opens the dialog; the answer is picked up from reset_dialog in build_window_ui.
    if (ImGui::MenuItem("Reset walker...")) open_reset_dialog();
    ImGui::EndMenu();
}

void view_menu(const WindowUiView& view, WindowUiRequest& out) {
    if (!ImGui::BeginMenu("View")) return;
    if (ImGui::BeginMenu("Scale", !view.fullscreen)) {
        for (int scale = 1; scale <= LARGEST_MENU_SCALE; ++scale) {
            // The longest label, "10x", takes four bytes with its terminator.
            char label[8];
            std::snprintf(label, sizeof label, "%dx", scale);
            if (ImGui::MenuItem(label, nullptr, scale == view.scale)) out.scale = scale;
        }
        ImGui::EndMenu();
    }
    if (ImGui::MenuItem("Fullscreen", "F11", view.fullscreen)) request(out, WindowAction::toggle_fullscreen);
    if (ImGui::MenuItem("Status line", "F2", view.status_visible)) request(out, WindowAction::toggle_status_line);
    ImGui::EndMenu();
}

void help_menu() {
    if (!ImGui::BeginMenu("Help")) return;
    // Only the flag is set here; keys_view draws the window later in the same frame, once the menu
    // bar has ended.
    if (ImGui::MenuItem("Keys", "F1")) keys_open = true;
    if (ImGui::MenuItem("About")) about_open = true;
    ImGui::EndMenu();
}

void bottom_lines(const WindowUiView& view, WindowUiRequest& out) {
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    const float height = static_cast<float>(bottom_lines_height(view.status_visible));
    // Placed again each frame, so the strip follows the lower edge when the window is resized: 60
    // pixels of strip in a window 600 high start at 540.
    ImGui::SetNextWindowPos(ImVec2(viewport->Pos.x, viewport->Pos.y + viewport->Size.y - height));
    ImGui::SetNextWindowSize(ImVec2(viewport->Size.x, height));
    // The vertical padding is the one bottom_lines_height counts twice, so the two must change
    // together. It is popped after End and holds for this window alone.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(6.0f, BOTTOM_PADDING));
    // NoBringToFrontOnFocus matters here: a click on the strip would otherwise raise it above the
    // Keys and About views.
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing |
                                   ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoNav;
    if (ImGui::Begin("##below the screen", nullptr, flags)) {
        out.buttons = walker_buttons_row(view.buttons);
        if (view.status_visible) {
            ImGui::TextUnformatted(view.status_first.c_str());
            ImGui::TextUnformatted(view.status_second.c_str());
        }
        // Drawn even when empty, which keeps the number of lines at the 3 or 1 that
        // bottom_lines_height counts.
        ImGui::TextUnformatted(view.notice.c_str());
    }
    // End is due whatever Begin returned, unlike EndMenu and EndTable.
    ImGui::End();
    ImGui::PopStyleVar();
}

void keys_view() {
    if (!keys_open) return;
    // Centred only as it appears, so it can be dragged afterwards. The pivot of 0.5 puts the
    // window's middle, not its corner, on the centre.
    ImGui::SetNextWindowPos(ImGui::GetMainViewport()->GetCenter(), ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
    if (ImGui::Begin("Keys", &keys_open, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings)) {
        if (ImGui::BeginTable("keys", 2)) {
            for (int i = 0; i < KEY_HELP_COUNT; ++i) {
                ImGui::TableNextRow();
                ImGui::TableNextColumn();
                ImGui::TextUnformatted(KEY_HELP[i].keys);
                ImGui::TableNextColumn();
                ImGui::TextUnformatted(KEY_HELP[i].action);
            }
            ImGui::EndTable();
        }
    }
    ImGui::End();
}

void about_view() {
    if (!about_open) return;
    ImGui::SetNextWindowPos(ImGui::GetMainViewport()->GetCenter(), ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
    if (ImGui::Begin("About", &about_open, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings)) {
        ImGui::Text("Stepwalker %s", STEPWALKER_VERSION);
        ImGui::TextUnformatted("A pocket pedometer on your desktop: its screen, buttons,\n"
                               "steps, watts, melodies and infrared port.");
    }
    ImGui::End();
}

}  // namespace

// The context has to exist before the fonts and the style can be set, and the backends attach to
// it last. True only when both backends start; the second isn't tried if the first fails.
bool open_window_ui(SDL_Window* window, SDL_Renderer* renderer) {
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // no imgui.ini in the user's folder
    io.LogFilename = nullptr;
    add_own_glyphs(io);
    set_style();
    widget_renderer = renderer;
    return ImGui_ImplSDL2_InitForSDLRenderer(window) && ImGui_ImplSDLRenderer_Init(renderer);
}

// Takes things down in the reverse order: the dialogs while the renderer backend still runs, then
// the backends, and the context they are attached to last.
void close_window_ui() {
    close_infrared_dialogs();
    ImGui_ImplSDLRenderer_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
}

bool window_ui_event(const SDL_Event& event) {
    ImGui_ImplSDL2_ProcessEvent(&event);
    // Repeats are left out, so a key held down counts as one press.
    if (event.type == SDL_KEYDOWN && event.key.repeat == 0) keys_pressed.push_back(event.key.keysym.sym);
    frames_to_settle = 3;
    return ImGui::GetIO().WantCaptureKeyboard;
}

// Worked out from the font and the style, so it is known before a bar has been drawn. With the
// 13-pixel font and a padding of 3 it gives 13 + 6 = 19.
int menu_bar_height() {
    const ImGuiStyle& style = ImGui::GetStyle();
    return static_cast<int>(ImGui::GetIO().Fonts->Fonts[0]->FontSize + style.FramePadding.y * 2.0f);
}

int bottom_lines_height(bool status_visible) {
    const float font = ImGui::GetIO().Fonts->Fonts[0]->FontSize;
    const float line = font + ImGui::GetStyle().ItemSpacing.y;
    const int lines = status_visible ? 3 : 1;
    return static_cast<int>(walker_buttons_height() + lines * line - ImGui::GetStyle().ItemSpacing.y +
                            2.0f * BOTTOM_PADDING);
}

WindowUiRequest build_window_ui(const WindowUiView& view) {
    WindowUiRequest out;
    // Both backends start their frame before ImGui does, as they supply its texture, window size
    // and input. Widgets may only be made between NewFrame and Render.
    ImGui_ImplSDLRenderer_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    if (ImGui::BeginMainMenuBar()) {
        file_menu(view, out);
        emulation_menu(view, out);
        infrared_menu(view.infrared, out.infrared);
        view_menu(view, out);
        help_menu();
        ImGui::EndMainMenuBar();
    }
    bottom_lines(view, out);
    keys_view();
    about_view();
    out.reset_walker = reset_dialog();
    infrared_dialogs(view.infrared, out.infrared);
    ImGui::Render();
    // Not before this point: the dialogs above look for their keys with window_ui_key_pressed.
    keys_pressed.clear();
    if (frames_to_settle > 0) --frames_to_settle;
    return out;
}

// Draws what the last ImGui::Render left behind, so build_window_ui must have run first.
void render_window_ui() { ImGui_ImplSDLRenderer_RenderDrawData(ImGui::GetDrawData()); }

bool window_ui_animating() { return frames_to_settle > 0; }

// ImGui counts modal dialogs as popups, so this is true for them too; window_ui_dialog_open tells
// them apart.
bool window_ui_menu_open() { return ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel); }

bool window_ui_key_pressed(SDL_Keycode key) {
    return std::find(keys_pressed.begin(), keys_pressed.end(), key) != keys_pressed.end();
}

// The Keys and About views are plain windows, not modals, and don't count.
bool window_ui_dialog_open() { return ImGui::GetTopMostPopupModal() != nullptr; }

SDL_Renderer* window_ui_renderer() { return widget_renderer; }

void close_window_ui_menus() {
    // Modal dialogs stay open, so a question still waiting for its answer isn't lost.
    ImGui::ClosePopupsExceptModals();
    frames_to_settle = 3;
}

void toggle_keys_view() { keys_open = !keys_open; }
