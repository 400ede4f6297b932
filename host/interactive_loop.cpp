#include "host/interactive_loop.h"

#include <SDL.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "device/address_access.h"
#include "device/ram_map.h"
#include "firmware/firmware_tick.h"
#include "firmware/timing/time_base.h"
#include "frontend/real_time.h"
#include "host/audio_output.h"
#include "host/boot_device.h"
#include "host/catch_up.h"
#include "host/datagram_watch.h"
#include "host/eeprom_file.h"
#include "host/infrared_actions.h"
#include "host/ir_link.h"
#include "host/key_map.h"
#include "host/loop_wake.h"
#include "host/recent_files.h"
#include "host/save_report.h"
#include "host/save_state.h"
#include "host/status_line.h"
#include "host/stop_signals.h"
#include "host/wake_hold.h"
#include "host/wall_clock.h"
#include "host/walker_switch.h"
#include "host/window_keys.h"
#include "host/window_layout.h"
#include "host/window_screenshot.h"
#include "host/window_ui.h"

namespace {

constexpr u32 SAVE_INTERVAL_MS = 60000;
constexpr u32 FAST_FORWARD_FACTOR = 8;
constexpr u32 MESSAGE_MS = 5000;
constexpr u32 OUTCOME_MS = 15000;  // an infrared command's outcome is longer to read
constexpr u32 BUSY_WAIT_MS = 10;     // a melody, a connection or fast-forward: short steps
constexpr u32 HOLD_WAIT_MS = 20;     // a held key is let go on time
constexpr u32 WIDGET_WAIT_MS = 16;   // a menu opening or closing
constexpr u32 LONGEST_WAIT_MS = 1000;
constexpr u32 CATCH_UP_BEFORE_SHOWING_MS = 400;  // a short time away is run before the window shows
constexpr u32 CATCH_UP_STEP_MS = 40;             // then a pass runs this much and paints the progress
constexpr int MIN_WINDOW_WIDTH = 256;  // the menu bar's titles fit
constexpr int LARGEST_SCALE = 16;

struct Screen {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    bool fullscreen = false;
    ScreenPlacement placement{};
    std::string title;
};

struct Session {
    Session(Machine& machine_, const std::string& path) : machine(machine_), eeprom_path(path), infrared(machine_) {}
    Machine& machine;
    std::string eeprom_path;
    FrontState front;
    InfraredActions infrared;  // the Infrared menu's commands and meetings
    WakeHold hold;
    CatchUp catch_up;
    u8 mouse_buttons = 0;  // the walker's buttons held with the mouse under the screen
    RealTimeClock real_time;  // device time handed out against real time
    bool status_visible = true;
    bool running = true;
    bool saved_at_end = false;  // the walker was saved as the user quit
    bool last_save_failed = false;
    bool escape_quit_declined = false;  // that Escape's key-up asks nothing again
    bool escape_closed_menu = false;
    bool redraw = true;  // the window changed: paint even when the walker didn't
    std::string message;
    u32 message_until = 0;
    std::vector<std::string> recent;
    u8 shown_frame[FRAME_SIZE] = {};
    WindowUiView shown_view;
};

int report_sdl_error() {
    std::fprintf(stderr, "SDL: %s\n", SDL_GetError());
    SDL_Quit();
    return 1;
}

bool environment_set(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0';
}

// SDL falls back to an invisible offscreen driver when there is no display; a window nobody
// can see is no use, so only a driver the user asked for by name may be one of those.
bool has_visible_video_driver() {
    if (environment_set("SDL_VIDEODRIVER")) return true;
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver != nullptr && std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0 &&
           std::strcmp(driver, "evdev") != 0;
}

int report_no_display() {
    std::fprintf(stderr, "SDL: no display to open a window on (use --headless to run without one)\n");
    SDL_Quit();
    return 1;
}

int window_width_for(int scale) { return std::max(FRAME_WIDTH * scale, MIN_WINDOW_WIDTH); }
int window_height_for(int scale, bool status_visible) {
    return FRAME_HEIGHT * scale + menu_bar_height() + bottom_lines_height(status_visible);
}

bool open_screen(Screen& screen, int scale) {
    screen.window = SDL_CreateWindow("Stepwalker", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, FRAME_WIDTH * scale,
                                     FRAME_HEIGHT * scale, SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
    if (screen.window == nullptr) return false;
    screen.renderer = SDL_CreateRenderer(screen.window, -1, SDL_RENDERER_PRESENTVSYNC);
    if (screen.renderer == nullptr) return false;
    screen.texture = SDL_CreateTexture(screen.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                       FRAME_WIDTH, FRAME_HEIGHT);
    if (screen.texture == nullptr || !open_window_ui(screen.window, screen.renderer)) return false;
    // The widgets' sizes are known now: the window holds the screen at `scale` plus them.
    SDL_SetWindowSize(screen.window, window_width_for(scale), window_height_for(scale, true));
    SDL_SetWindowMinimumSize(screen.window, FRAME_WIDTH, FRAME_HEIGHT + menu_bar_height() + bottom_lines_height(true));
    SDL_SetWindowPosition(screen.window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    return true;
}

void fill_texture(const Machine& machine, SDL_Texture* texture) {
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture, nullptr, &pixels, &pitch) != 0) return;  // a failed lock keeps the last frame
    u32* rows = static_cast<u32*>(pixels);
    for (int y = 0; y < FRAME_HEIGHT; ++y) {
        u32* row = rows + (pitch * y) / 4;
        for (int x = 0; x < FRAME_WIDTH; ++x) row[x] = DISPLAY_PALETTE[machine.frame[y * FRAME_WIDTH + x] & 3];
    }
    SDL_UnlockTexture(texture);
}

void say(Session& session, const std::string& text, u32 ms = MESSAGE_MS) {
    session.message = text;
    session.message_until = SDL_GetTicks() + ms;
}

// What the Infrared menu says goes to standard output too, a command's outcome in the words
// stepwalker-peer prints; an outcome stays longer in the message line.
void say_infrared(Session& session, const std::string& text, bool outcome = false) {
    if (text.empty()) return;
    say(session, text, outcome ? OUTCOME_MS : MESSAGE_MS);
    std::printf("%s\n", text.c_str());
    std::fflush(stdout);
}

// ---- saving: the message line always says how a save went; a failure also shows a box ----

// Takes in a save's outcome: the walker's file may have moved to a new name beside a replaced one.
SaveOutcome note_save(Session& session, const SaveOutcome& outcome) {
    if (outcome.saved) session.eeprom_path = outcome.path;
    session.last_save_failed = !outcome.saved;
    return outcome;
}

// Time away still owed dates the state back, so that the next opening runs it.
SaveOutcome save_files(Session& session) {
    return note_save(session, save_walker_files(session.machine, session.eeprom_path, session.catch_up.owed_ms));
}

// The minute's save speaks only when it has something to say; its box shows when saving
// starts to fail, not every minute after.
void save_every_minute(Session& session) {
    const bool failing_before = session.last_save_failed;
    SaveOutcome outcome = save_files(session);
    if (!outcome.saved && !failing_before) show_save_problem(outcome);
    if (!outcome.saved || !outcome.notice.empty()) say(session, save_message(outcome));
}

void save_now(Session& session) {
    SaveOutcome outcome = save_files(session);
    if (!outcome.saved) show_save_problem(outcome);  // first: the message line's time starts after it
    say(session, save_message(outcome));
}

// Quitting saves first; when that fails the user is asked before the progress is lost.
// True when the program ends.
bool ask_to_quit(Session& session) {
    SaveOutcome outcome = save_files(session);
    if (!outcome.saved && !ask_to_leave_unsaved(outcome, "Quit without saving?", "Quit without saving")) {
        say(session, save_message(outcome));
        return false;
    }
    session.running = false;
    session.saved_at_end = true;
    return true;
}

bool leave_unsaved_walker(const SaveOutcome& saved) {
    return ask_to_leave_unsaved(saved, "Open without saving?", "Open the other walker");
}

// Said once the walker is on screen, so that the box stands in front of it; the message line
// also tells where a copy of a walker about to be formatted went.
void warn_when_unsavable(Session& session) {
    if (!walker_copy_path().empty())
        say(session, "Formatted; the old walker is kept as " + file_name_of(walker_copy_path()));
    const std::string warning = walker_save_warning();
    if (warning.empty()) return;
    std::fprintf(stderr, "%s\n", warning.c_str());
    show_save_warning(warning);
    say(session, "This walker can't be saved here");
}

bool sound_playing(const Machine& machine) {
    return machine.tone_frequency != 0 || read_be16(machine, ram::main_mode) == MODE_SOUND;
}

void update_sound_output(const Session& session) {
    set_output_muted(session.front.muted || session.front.paused || session.front.fast_forward ||
                     session.front.catching_up);
    set_output_volume(session.front.volume_percent);
}

// Lets go of every button the walker is told is down: keys, holds and the mouse.
void release_walker_buttons(Session& session) {
    session.hold = WakeHold{};
    session.mouse_buttons = 0;
    session.machine.buttons = 0;
}

// A walker just booted: the real time since its state was saved is owed to it (catch_up.h).
// The walker's buttons are let go; its sound waits until it is caught up.
void start_time_away(Session& session, const BootOutcome& boot) {
    release_walker_buttons(session);
    const std::string line = begin_catch_up(session.catch_up, boot.saved_at_ms, wall_clock_ms());
    if (!line.empty()) say(session, line);
    session.front.catching_up = catching_up(session.catch_up);
    update_sound_output(session);
}

// Runs a share of the time away; the last share says how long the walker was away.
void continue_time_away(Session& session, u32 budget_ms) {
    if (!continue_catch_up(session.catch_up, session.machine, budget_ms)) return;
    session.front.catching_up = false;
    say(session, catch_up_done(session.catch_up));
    update_sound_output(session);
    follow_buzzer(session.machine);
}

void open_walker(Session& session, const std::string& path) {
    say_infrared(session, session.infrared.stop());  // a run or meeting holds on to this walker
    const WalkerSwitch switched =
        switch_walker(session.machine, session.eeprom_path, path, leave_unsaved_walker, session.catch_up.owed_ms);
    if (switched.save_tried) note_save(session, switched.saved);
    if (!switched.opened) {
        say(session, switched.save_tried && !switched.saved.saved ? save_message(switched.saved) : "Not a walker: " + path);
        return;
    }
    const std::string previous = session.eeprom_path;
    session.eeprom_path = walker_file_path();
    session.last_save_failed = false;
    session.recent = remember_recent_file(recent_files_list_path(), path);
    say(session, (switched.saved.saved ? "Saved " + file_name_of(previous) : "Didn't save " + file_name_of(previous)) +
                     ", opened " + file_name_of(session.eeprom_path));
    warn_when_unsavable(session);
    start_time_away(session, switched.boot);
}

// The cold boot from the EEPROM that the reset dialog asked for; saved at once, so that the
// dropped state can't come back.
void reset_walker(Session& session) {
    say_infrared(session, session.infrared.stop());  // the reset drops a connection too
    release_walker_buttons(session);
    boot_device(session.machine, session.eeprom_path, BootChoice::reset);
    session.catch_up = CatchUp{};
    session.front.catching_up = false;
    update_sound_output(session);
    follow_buzzer(session.machine);
    const SaveOutcome outcome = save_files(session);
    say(session, outcome.saved ? "Reset " + file_name_of(session.eeprom_path) + ": started afresh from its EEPROM"
                               : save_message(outcome));
}

void choose_walker(Session& session) {
    if (std::optional<std::string> chosen = ask_for_walker_file()) open_walker(session, *chosen);
}

void set_scale(Session& session, Screen& screen, int scale) {
    if (screen.fullscreen) return;
    scale = std::clamp(scale, 1, LARGEST_SCALE);
    SDL_SetWindowSize(screen.window, window_width_for(scale), window_height_for(scale, session.status_visible));
}

// Measured afresh: a resize may have arrived in the same pass as the key.
ScreenPlacement current_placement(const Session& session, const Screen& screen) {
    int width = 0, height = 0;
    SDL_GetRendererOutputSize(screen.renderer, &width, &height);
    return place_screen(width, height, menu_bar_height(), bottom_lines_height(session.status_visible));
}

void take_screenshot(Session& session, const Screen& screen) {
    const int scale = current_placement(session, screen).scale;
    const std::string path = save_window_screenshot(session.machine.frame, scale, DISPLAY_PALETTE);
    say(session, path.empty() ? "Couldn't save the screenshot" : "Screenshot saved to " + path);
}

void change_volume(Session& session, int change) {
    session.front.volume_percent = std::clamp(session.front.volume_percent + change, 0, 100);
    session.front.muted = false;
    say(session, "Volume " + std::to_string(session.front.volume_percent) + "%");
}

void apply_window_action(Session& session, Screen& screen, WindowAction action) {
    switch (action) {
    case WindowAction::none: break;
    case WindowAction::toggle_pause: session.front.paused = !session.front.paused; break;
    case WindowAction::fast_forward_on: session.front.fast_forward = true; break;
    case WindowAction::fast_forward_off: session.front.fast_forward = false; break;
    case WindowAction::toggle_fast_forward: session.front.fast_forward = !session.front.fast_forward; break;
    case WindowAction::toggle_mute: session.front.muted = !session.front.muted; break;
    case WindowAction::volume_down: change_volume(session, -VOLUME_STEP_PERCENT); break;
    case WindowAction::volume_up: change_volume(session, VOLUME_STEP_PERCENT); break;
    case WindowAction::screenshot: take_screenshot(session, screen); break;
    case WindowAction::toggle_fullscreen:
        screen.fullscreen = !screen.fullscreen;
        SDL_SetWindowFullscreen(screen.window, screen.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
        break;
    case WindowAction::toggle_status_line: session.status_visible = !session.status_visible; break;
    case WindowAction::toggle_help: toggle_keys_view(); break;
    case WindowAction::open_walker: choose_walker(session); break;
    case WindowAction::save_now: save_now(session); break;
    case WindowAction::quit: ask_to_quit(session); break;
    }
    update_sound_output(session);
    session.redraw = true;
}

// A button key pressed in the dark stays down long enough to wake the walker (wake_hold.h).
// While the walker is being caught up, or a dialog asks something, its keys do nothing.
void apply_walker_key(Session& session, const SDL_KeyboardEvent& key) {
    if (catching_up(session.catch_up) || window_ui_dialog_open()) {
        if (key.keysym.sym == SDLK_ESCAPE) session.running = false;
        return;
    }
    const bool pressed = key.type == SDL_KEYDOWN;
    const u8 button = button_for_key(key.keysym.sym);
    if (!pressed && button != 0 && keep_held_after_release(session.hold, button)) return;
    if (apply_key_event(session.machine, key.keysym.sym, pressed, key.repeat != 0)) {
        if (!pressed && session.escape_quit_declined) session.escape_quit_declined = false;
        else session.escape_quit_declined = !ask_to_quit(session) && pressed;
    }
    if (pressed && button != 0 && key.repeat == 0) start_wake_hold(session.hold, session.machine, button);
}

void take_event(Session& session, Screen& screen, SDL_Event& event) {
    if (take_loop_wake(event)) return;  // it woke the loop; the pass does the rest
    window_ui_event(event);
    switch (event.type) {
    case SDL_QUIT: ask_to_quit(session); break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        const bool escape = event.key.keysym.sym == SDLK_ESCAPE;
        if (escape && (window_ui_menu_open() || session.escape_closed_menu || session.infrared.busy())) {
            // This Escape is the menu's or the infrared run's, down and up: it closes the menu,
            // or stops the run, and leaves the program be.
            session.escape_closed_menu = event.type == SDL_KEYDOWN;
            if (window_ui_menu_open()) close_window_ui_menus();
            else if (event.type == SDL_KEYDOWN) say_infrared(session, session.infrared.stop());
            break;
        }
        if (window_ui_dialog_open()) break;  // the dialog's keys, not the walker's
        WindowAction action = window_action_for(event.key.keysym.sym, event.key.keysym.mod,
                                                event.type == SDL_KEYDOWN, event.key.repeat != 0);
        const bool window_key = action != WindowAction::none || event.key.keysym.sym == SDLK_TAB ||
                                (event.key.keysym.mod & (KMOD_CTRL | KMOD_ALT)) != 0;
        if (window_key) apply_window_action(session, screen, action);
        else apply_walker_key(session, event.key);
        break;
    }
    case SDL_DROPFILE:
        if (event.drop.file != nullptr) {
            open_walker(session, event.drop.file);
            SDL_free(event.drop.file);
        }
        break;
    default: session.redraw = true; break;
    }
}

bool connecting(const Machine& machine) { return read_be16(machine, ram::main_mode) == MODE_CONNECTION; }

// The next event that may change what the walker shows: a quarter second while its quarter
// events run (its display on, or awake), the next second while it sleeps (a clock second
// comes on the quarter whose phase is 3).
u64 next_visible_event(const Machine& machine) {
    if (machine.event_mask & CLOCK_EVENT_QUARTER) return machine.next_quarter;
    const u64 quarters_to_second = static_cast<u64>(3 - machine.quarter_phase) & 3;
    return machine.next_quarter + quarters_to_second * QUARTER_PERIOD_TICKS;
}

// Sleeps until an event comes or the walker may next change what it shows: its screen and
// clock change on quarter-second events, so a walker that is awake wakes the loop four times
// a second, a sleeping one once.
// The infrared link costs nothing until the walker connects: only then does it read its port
// (a datagram wakes the loop at once, datagram_watch.h) and need frequent passes.
u32 wait_before_next_pass(const Session& session, u32 now_ms) {
    const Machine& machine = session.machine;
    u32 wait = LONGEST_WAIT_MS;
    if (catching_up(session.catch_up) && !session.front.paused) return 0;
    if (!session.front.paused) {
        if (session.front.fast_forward || connecting(machine) || session.infrared.busy() || sound_playing(machine))
            wait = BUSY_WAIT_MS;
        else if (wake_hold_active(session.hold)) wait = HOLD_WAIT_MS;
        else if (next_visible_event(machine) > machine.now)
            wait = static_cast<u32>(std::min<u64>((next_visible_event(machine) - machine.now) * 1000 / 32768 + 1, wait));
    }
    if (window_ui_animating()) wait = std::min(wait, WIDGET_WAIT_MS);
    if (!session.message.empty()) wait = std::min(wait, session.message_until - now_ms + 1);
    return wait;
}

void run_device(Session& session, u32 elapsed_ms) {
    if (session.front.paused) return;
    if (catching_up(session.catch_up)) {
        add_real_time(session.catch_up, elapsed_ms);
        continue_time_away(session, CATCH_UP_STEP_MS);
        return;
    }
    session.infrared.run_walker(session.real_time,
                                session.front.fast_forward ? elapsed_ms * FAST_FORWARD_FACTOR : elapsed_ms);
    update_wake_hold(session.hold, session.machine);
    follow_buzzer(session.machine);
}

// While device time is ahead of real time the walker is inside one of its waits: the bytes it
// sent after the wait leave once real time has caught up, and what arrives meanwhile is lost.
void exchange_ir(Session& session) {
    if (device_time_ahead(session.real_time)) drop_ir_arrivals(session.machine);
    else flush_ir(session.machine);
}

WindowUiView view_of(Session& session, const Screen& screen, u32 now_ms) {
    WindowUiView view;
    view.status_visible = session.status_visible;
    if (session.status_visible) {
        view.status_first = status_first_line(session.machine, file_name_of(session.eeprom_path));
        view.status_second = status_second_line(session.machine, session.front);
    }
    view.notice = session.message.empty() || static_cast<i32>(now_ms - session.message_until) >= 0
                      ? device_notice(session.machine, session.front)
                      : session.message;
    if (catching_up(session.catch_up)) view.notice = catch_up_progress(session.catch_up);
    if (session.infrared.busy()) view.notice = session.infrared.status_line();
    view.infrared = session.infrared.view();
    view.paused = session.front.paused;
    view.fast_forward = session.front.fast_forward;
    view.muted = session.front.muted;
    view.volume_percent = session.front.volume_percent;
    view.fullscreen = screen.fullscreen;
    view.scale = screen.placement.scale;
    view.recent_files = session.recent;
    view.buttons.motion_mode = session.machine.motion_mode;
    view.buttons.enabled = !catching_up(session.catch_up);
    return view;
}

bool same_view(const WindowUiView& a, const WindowUiView& b) {
    return a.status_first == b.status_first && a.status_second == b.status_second && a.notice == b.notice &&
           a.status_visible == b.status_visible && a.paused == b.paused && a.fast_forward == b.fast_forward &&
           a.muted == b.muted && a.volume_percent == b.volume_percent && a.fullscreen == b.fullscreen &&
           a.recent_files == b.recent_files && a.infrared.busy == b.infrared.busy &&
           a.infrared.link.open == b.infrared.link.open && a.buttons.motion_mode == b.buttons.motion_mode &&
           a.buttons.enabled == b.buttons.enabled;
}

// The walker's buttons under the screen: a click is a tap, held as long as a key's would be
// (wake_hold.h); the toggles work as w and r.
void apply_walker_buttons(Session& session, const WalkerButtonsInput& input) {
    Machine& machine = session.machine;
    const u8 pressed = static_cast<u8>(input.held & ~session.mouse_buttons);
    const u8 released = static_cast<u8>(session.mouse_buttons & ~input.held);
    session.mouse_buttons = input.held;
    for (u8 bit : {HOST_BUTTON_LEFT, HOST_BUTTON_CENTRE, HOST_BUTTON_RIGHT}) {
        if (pressed & bit) {
            machine.buttons |= bit;
            start_wake_hold(session.hold, machine, bit);
        }
        if ((released & bit) && !keep_held_after_release(session.hold, bit)) machine.buttons &= static_cast<u8>(~bit);
    }
    if (input.toggle_walking) apply_key_event(machine, SDLK_w, true, false);
    if (input.toggle_running) apply_key_event(machine, SDLK_r, true, false);
}

void handle_requests(Session& session, Screen& screen, const WindowUiRequest& request) {
    if (request.action != WindowAction::none) apply_window_action(session, screen, request.action);
    apply_walker_buttons(session, request.buttons);
    if (request.reset_walker) reset_walker(session);
    if (!request.open_path.empty()) open_walker(session, request.open_path);
    if (request.scale != 0) set_scale(session, screen, request.scale);
    say_infrared(session, session.infrared.apply(request.infrared));
    if (request.volume_percent >= 0) {
        session.front.volume_percent = request.volume_percent;
        update_sound_output(session);
    }
}

// Paints only when something visible changed: the walker's frame, the lines below it, the
// widgets or the window itself.
void paint_if_changed(Session& session, Screen& screen, u32 now_ms) {
    if (session.message_until != 0 && static_cast<i32>(now_ms - session.message_until) >= 0) session.message.clear();
    WindowUiView view = view_of(session, screen, now_ms);
    const bool frame_changed = std::memcmp(session.shown_frame, session.machine.frame, FRAME_SIZE) != 0;
    if (!session.redraw && !frame_changed && !window_ui_animating() && same_view(view, session.shown_view)) return;

    screen.placement = current_placement(session, screen);
    view.scale = screen.placement.scale;
    if (frame_changed || session.redraw) fill_texture(session.machine, screen.texture);
    const u32 surround = DISPLAY_SURROUND;
    SDL_SetRenderDrawColor(screen.renderer, (surround >> 16) & 0xFF, (surround >> 8) & 0xFF, surround & 0xFF, 0xFF);
    SDL_RenderClear(screen.renderer);
    const SDL_Rect target{screen.placement.x, screen.placement.y, screen.placement.width, screen.placement.height};
    SDL_RenderCopy(screen.renderer, screen.texture, nullptr, &target);
    WindowUiRequest request = build_window_ui(view);
    render_window_ui();
    SDL_RenderPresent(screen.renderer);

    std::memcpy(session.shown_frame, session.machine.frame, FRAME_SIZE);
    session.shown_view = view;
    session.redraw = false;
    handle_requests(session, screen, request);
}

void update_title(Session& session, Screen& screen) {
    std::string title = window_title(file_name_of(session.eeprom_path), session.machine.motion_mode);
    if (catching_up(session.catch_up)) title += " (catching up)";
    if (title == screen.title) return;
    SDL_SetWindowTitle(screen.window, title.c_str());
    screen.title = title;
}

}  // namespace

int run_interactive(Machine& machine, int scale, const std::string& eeprom_path, BootChoice boot_choice) {
    std::setlocale(LC_CTYPE, "");  // the window title in the desktop's encoding (numbers stay "C")
    if (!environment_set("DISPLAY") && !environment_set("WAYLAND_DISPLAY") && !environment_set("SDL_VIDEODRIVER"))
        return report_no_display();
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return report_sdl_error();
    if (!has_visible_video_driver()) return report_no_display();
    Screen screen;
    if (!open_screen(screen, scale)) return report_sdl_error();
    open_audio_output(machine);
    Session session(machine, eeprom_path);
    say_infrared(session, session.infrared.open_link_at_start());
    bool warning_due = true;
    // The real time from here on is the first pass's to run (or to owe while catching up).
    u32 last_tick = SDL_GetTicks();
    start_time_away(session, boot_device(machine, eeprom_path, boot_choice));
    continue_time_away(session, CATCH_UP_BEFORE_SHOWING_MS);
    update_title(session, screen);
    SDL_ShowWindow(screen.window);
    SDL_EventState(SDL_DROPFILE, SDL_ENABLE);
    register_loop_wake();
    if (machine.ir_enabled) start_datagram_watch(machine.ir_socket);

    session.recent = remember_recent_file(recent_files_list_path(), eeprom_path);
    u32 last_save = SDL_GetTicks();
    while (session.running) {
        SDL_WaitEventTimeout(nullptr, static_cast<int>(wait_before_next_pass(session, SDL_GetTicks())));
        const u32 now_ms = SDL_GetTicks();
        run_device(session, now_ms - last_tick);  // unsigned: the counter may wrap
        last_tick = now_ms;
        SDL_Event event;
        while (session.running && SDL_PollEvent(&event)) take_event(session, screen, event);
        if (stop_signal_received()) session.running = false;  // saved below, as at any end
        if (session.running && now_ms - last_save >= SAVE_INTERVAL_MS) {
            save_every_minute(session);
            last_save = now_ms;
        }
        if (std::optional<std::string> outcome = session.infrared.take_outcome()) say_infrared(session, *outcome, true);
        if (machine.ir_enabled && !session.infrared.busy()) {  // a run has set the link aside
            exchange_ir(session);
            if (connecting(machine)) watch_for_next_datagram();
        }
        paint_if_changed(session, screen, now_ms);
        update_title(session, screen);
        if (std::exchange(warning_due, false)) warn_when_unsavable(session);
    }

    stop_datagram_watch();
    if (int signal_number = stop_signal_received())
        std::fprintf(stderr, "stopped by %s\n", stop_signal_name(signal_number));
    say_infrared(session, session.infrared.stop());  // the other walker of a meeting is saved now
    if (!session.saved_at_end) save_files(session);
    close_audio_output(machine);
    close_window_ui();
    SDL_Quit();
    return 0;
}
