/*
 * Plays a text of timed button and motion entries into a Machine. start_input_script reads the
 * first time, then each call of apply_due_script_entries applies what is due and moves on past the
 * comma. Entries run in text order, so one with an earlier time than its predecessor follows it at
 * once.
 */
#include "host/input_script.h"

#include <cstdlib>

#include "frontend/motion_mode.h"

namespace {

constexpr double NO_MORE_ENTRIES = 1e30;

// "1.5:E" is due from the step at 1500 ms on.
bool entry_is_due(const InputScript& script, u64 step_clock_ms) {
    return static_cast<double>(step_clock_ms) >= script.next_time_seconds * 1000.0;
}

void apply_entry(Machine& machine, const std::string& entry) {
    std::size_t colon = entry.find(':');
    u8 buttons = 0;
    i32 motion = machine.motion_mode;
    if (colon != std::string::npos) {
        motion = 0;
        // "2:EW" holds the centre button with motion 1; "3:" releases everything and sets motion
        // 0. Of several W and U, the last wins.
        for (std::size_t i = colon + 1; i < entry.size(); ++i) {
            switch (entry[i]) {
            case 'E': buttons |= HOST_BUTTON_CENTRE; break;
            case 'L': buttons |= HOST_BUTTON_LEFT; break;
            case 'R': buttons |= HOST_BUTTON_RIGHT; break;
            case 'W': motion = 1; break;
            case 'U': motion = 2; break;
            default: break;
            }
        }
    }
    machine.buttons = buttons;
    change_motion_mode(machine, motion);
}

}  // namespace

InputScript start_input_script(const std::optional<std::string>& text) {
    InputScript script;
    if (text) {
        script.text = *text;
        script.next_time_seconds = std::atof(script.text.c_str());
    }
    return script;
}

void apply_due_script_entries(InputScript& script, Machine& machine, u64 step_clock_ms) {
    while (script.next_time_seconds < NO_MORE_ENTRIES && entry_is_due(script, step_clock_ms)) {
        std::size_t comma = script.text.find(',', script.position);
        std::size_t end = comma == std::string::npos ? script.text.size() : comma;
        apply_entry(machine, script.text.substr(script.position, end - script.position));
        if (comma == std::string::npos) {
            script.next_time_seconds = NO_MORE_ENTRIES;
            return;
        }
        script.position = comma + 1;
        // atof stops at the colon. After a trailing comma it reads 0, so the empty entry is due at
        // once and releases the buttons.
        script.next_time_seconds = std::atof(script.text.c_str() + script.position);
    }
}
