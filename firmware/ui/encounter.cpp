/*
 * Runs the battle with a creature as a state machine in device RAM, from its entrance to a catch,
 * an escape or a loss. begin_encounter sets the starting values; after that encounter_input
 * decides the phase changes, and encounter_render draws the current phase and advances its frame.
 * The two meet in phase, frame, length and the packed battle byte. Many changes wait until the
 * frame has reached the length and the sound has ended, so a sound started while drawing also
 * holds back the next step.
 */
#include "firmware/ui/encounter.h"

#include "device/address_access.h"
#include "device/ram_map.h"
#include "firmware/graphics/image_blits.h"
#include "firmware/journal/event_journal.h"
#include "firmware/journal/walk_records.h"
#include "firmware/state/watts.h"
#include "firmware/timing/random_finds.h"
#include "firmware/timing/step_detection.h"
#include "firmware/ui/screen_drawing.h"
#include "firmware/ui/screen_sounds.h"
#include "firmware/ui/screen_state.h"

namespace {

using namespace encounter_ram;

// ROM asset tables.
constexpr u16 ROM_ENTRANCE_X = 0xBB0E;         // creature x during the entrance, by frame
// Frames 0 to 3 read 0xBB11 down to 0xBB0E, the entrance path backwards.
constexpr u16 ROM_EXIT_X = 0xBB11;             // creature x during its exit: ROM_EXIT_X − frame
// Rows of two bytes. The attack phases are 8 frames long and the frame comes to rest at 8, so rows
// 0 to 8 are read: 18 bytes, up to the start of the next table.
constexpr u16 ROM_COMPANION_ATTACK_X = 0xBB12; // companion x, creature x by frame
constexpr u16 ROM_CREATURE_ATTACK_X = 0xBB24;  // companion x, creature x by frame
constexpr u16 ROM_MOVE_CHANCES = 0xBB37;       // by mood, 3 bytes: chance of move 1, of move 2

// As a signed byte this is -32, which puts a 32-column sprite just beyond the left edge.
constexpr u8 CREATURE_GONE_X = 224;
constexpr u16 MOST_WATTS_LOST = 10;
constexpr u8 CATCH_ROLLS_NEEDED = 3;

// Battle byte fields.
constexpr u8 BATTLE_CREATURE_SHOWN = 0x01;
constexpr u8 BATTLE_KEEP_ALL_BUT_MOOD = 0x1F;

u8 var(const Machine& machine, u16 address) { return ram_read(machine, address); }
void set(Machine& machine, u16 address, u8 value) { device_write(machine, address, value); }

// The battle byte holds, from bit 0 up, the shown flag (1 bit), the action (2), the creature's
// move (2) and its mood (3). For example 0x51 means shown, action 0, move 2, mood 2.
u8 action(const Machine& machine) { return (var(machine, battle) >> 1) & 3; }
u8 creature_move(const Machine& machine) { return (var(machine, battle) >> 3) & 3; }
u8 mood(const Machine& machine) { return var(machine, battle) >> 5; }

// The setters do not mask the value: an action or a move above 3 would spill into the neighbouring
// field, and a mood has to stay within 0 to 7.
void set_action(Machine& machine, u8 value) {
    set(machine, battle, static_cast<u8>((var(machine, battle) & ~0x06) | (value << 1)));
}
void set_creature_move(Machine& machine, u8 value) {
    set(machine, battle, static_cast<u8>((var(machine, battle) & ~0x18) | (value << 3)));
}
void set_mood(Machine& machine, u8 value) {
    set(machine, battle, static_cast<u8>((var(machine, battle) & BATTLE_KEEP_ALL_BUT_MOOD) | (value << 5)));
}

// Every phase change sets the new phase's length. Only some restart the frame counter
// (start_phase); the others keep counting from the frame reached (change_phase), so a phase
// entered at or past its length is over at once. Which one a change uses decides on which
// ui_input call the next random draw falls, and so how the catch rolls come out.
void start_phase(Machine& machine, EncounterPhase next, u8 frames) {
    set(machine, phase, next);
    set(machine, frame, 0);
    set(machine, length, frames);
}
void change_phase(Machine& machine, EncounterPhase next, u8 frames) {
    set(machine, phase, next);
    set(machine, length, frames);
}

void rest_positions(Machine& machine) {
    set(machine, companion_x, COMPANION_REST_X);
    set(machine, creature_x, CREATURE_REST_X);
}

void positions_from_table(Machine& machine, u16 table, u8 n) {
    u16 row = static_cast<u16>(table + 2 * n);
    set(machine, companion_x, device_read(machine, row));
    set(machine, creature_x, device_read(machine, static_cast<u16>(row + 1)));
}

void creature_beaten(Machine& machine) {
    set(machine, creature_hp, 0);
    play_sound(machine, 14);
    start_phase(machine, ENCOUNTER_CREATURE_LEAVES, 10);
}

// The creature's move for this turn, drawn from the chances of its mood.
void draw_creature_move(Machine& machine) {
    u32 x = random_next(machine);
    // Leaves out the three lowest bits of the draw and gives a percentage of 0 to 99.
    u32 p = (x >> 3) % 100;
    u16 row = static_cast<u16>(ROM_MOVE_CHANCES + 3 * mood(machine));
    u32 chance_1 = device_read(machine, row);
    u32 chance_2 = device_read(machine, static_cast<u16>(row + 1));
    u8 move = 0;
    // Move 2 takes the lowest range, move 1 the next and move 0 the rest. With chances of, say, 30
    // for move 1 and 20 for move 2, p 0–19 gives 2, 20–49 gives 1 and 50–99 gives 0.
    if (p < chance_2) {
        move = 2;
    } else if (p < chance_2 + chance_1) {
        move = 1;
    }
    set_creature_move(machine, move);
}

void choose_input(Machine& machine, u8 buttons) {
    // Drawn on each quiet call while the choice is open, with or without a button, so the move
    // that counts is the one drawn on the call of the press. Drawing only on a press would change
    // the sequence of random numbers that later rolls see.
    draw_creature_move(machine);
    if (buttons & BUTTON_LEFT) {
        set_action(machine, ACTION_ATTACK);
        start_phase(machine, ENCOUNTER_COMPANION_ATTACKS, 8);
        // Left returns at once and so takes precedence when several buttons are reported together.
        return;
    }
    if (buttons & BUTTON_RIGHT) {
        set_action(machine, ACTION_EVADE);
        // Evading pays off against move 0: the creature strikes in vain, and the companion then
        // gets its own attack. With move 2 the creature escapes, and with move 1 the turn ends
        // without a blow.
        switch (creature_move(machine)) {
        case 0:
            start_phase(machine, ENCOUNTER_CREATURE_ATTACKS, 8);
            break;
        case 2:
            play_sound(machine, 14);  // the creature runs off while the companion evades
            change_phase(machine, ENCOUNTER_CREATURE_LEAVES, 10);
            break;
        default:
            play_sound(machine, 0);
            // Keeps the frame: straight after the name phase it stands at 3, so the message shows
            // for three redraws. After an exchange of blows it stands at 8, past the length of 6,
            // and the phase ends on the next call.
            change_phase(machine, ENCOUNTER_EVADED, 6);
            break;
        }
    }
    if (buttons & BUTTON_CENTRE) {
        play_sound(machine, 15);
        start_phase(machine, ENCOUNTER_BALL_THROWN, 6);
    }
}

// Moves both figures along the table on each call and settles the blow once the frames have run
// out and the sound has ended. For the attack action this is the first half of the turn; for the
// evade action it is the second half, after the creature has missed.
void companion_attacks_input(Machine& machine, bool running, bool quiet) {
    positions_from_table(machine, ROM_COMPANION_ATTACK_X, var(machine, frame));
    if (!quiet || running) return;
    rest_positions(machine);
    u8 hp = var(machine, creature_hp);
    switch (creature_move(machine)) {
    case 2:  // the creature braced itself: a hard hit
        // Two points are taken, so 1 or 2 left means beaten; subtracting from 1 would wrap the
        // unsigned byte to 255.
        if (hp < 3) {
            creature_beaten(machine);
            return;
        }
        set(machine, creature_hp, static_cast<u8>(hp - 2));
        break;
    // A dodged attack costs the creature nothing, and it still strikes back.
    case 1:
        break;
    default:
        if (hp < 2) {
            creature_beaten(machine);
            return;
        }
        set(machine, creature_hp, static_cast<u8>(hp - 1));
        // After an evade the creature has already had its attack, so the turn ends here. Starting
        // another one would make the two attack phases follow each other without a new choice.
        if (action(machine) == ACTION_EVADE) {
            set_mood(machine, 1);
            set(machine, phase, ENCOUNTER_CHOOSE);
            return;
        }
        break;
    }
    start_phase(machine, ENCOUNTER_CREATURE_ATTACKS, 8);
}

// The counterpart of companion_attacks_input: second half of a turn that began with an attack,
// first half of one that began with an evade.
void creature_attacks_input(Machine& machine, bool running, bool quiet) {
    positions_from_table(machine, ROM_CREATURE_ATTACK_X, var(machine, frame));
    if (!quiet || running) return;
    rest_positions(machine);
    // The evaded blow costs no hit point and hands the turn to the companion.
    if (action(machine) == ACTION_EVADE) {
        start_phase(machine, ENCOUNTER_COMPANION_ATTACKS, 8);
        return;
    }
    // The count starts at 4 and the encounter is lost as soon as it reaches 0, so the subtraction
    // starts from at least 1.
    u8 hp = static_cast<u8>(var(machine, companion_hp) - 1);
    set(machine, companion_hp, hp);
    if (hp == 0) {
        start_phase(machine, ENCOUNTER_LOST, 6);
        return;
    }
    // Indexed by the move just played: move 0 leads to mood 1, move 1 to mood 3 and move 2 to mood
    // 2. The mood then selects the row of chances for the next draw.
    static constexpr u8 MOOD_AFTER_MOVE[4] = {1, 3, 2, 2};
    set_mood(machine, MOOD_AFTER_MOVE[creature_move(machine)]);
    set(machine, phase, ENCOUNTER_CHOOSE);
}

// The lost encounter is journalled and costs up to ten watts.
void encounter_lost(Machine& machine) {
    record_find(machine, journal_kind::encounter_lost);
    u16 watts = read_be16(machine, ram::watts);
    // With 7 watts in store 7 are lost, with 25 only 10, so the store cannot go below zero. The
    // amount is kept in watts_lost for the message, and at 10 at most it fits the byte passed on.
    u16 lost = watts < MOST_WATTS_LOST ? watts : MOST_WATTS_LOST;
    write_be16(machine, watts_lost, lost);
    spend_watts(machine, static_cast<u8>(lost));
    start_phase(machine, ENCOUNTER_WATTS_LOST, 8);
}

// Frames 0 to 3 follow the exit path, and later frames keep the creature off screen. The phase can
// be entered at a later frame through change_phase, in which case the creature is gone at once.
void creature_leaves_input(Machine& machine, u8 buttons) {
    u8 n = var(machine, frame);
    set(machine, creature_x, n <= 3 ? device_read(machine, static_cast<u16>(ROM_EXIT_X - n)) : CREATURE_GONE_X);
    // A button is accepted from the first call on, without waiting for the frames or the sound.
    if ((buttons & BUTTON_ANY) == 0) return;
    record_find(machine, journal_kind::creature_escaped);
    go_home_with_sound(machine, 4);
}

void catch_roll_input(Machine& machine) {
    if (roll_catch(machine)) {
        set(machine, catch_successes, static_cast<u8>(var(machine, catch_successes) + 1));
        // The first roll falls at frame 4, and the frame is kept. A length of 4 is therefore
        // already over on the next call, and so is that of the following roll phase, so later
        // rolls come on every second call.
        change_phase(machine, ENCOUNTER_ROLL_PASSED, 4);
    } else {
        change_phase(machine, ENCOUNTER_ROLL_FAILED, 1);
    }
}

void roll_passed_input(Machine& machine) {
    // The third success ends the rolls; a single failure before that lets the creature break free.
    if (var(machine, catch_successes) < CATCH_ROLLS_NEEDED) {
        change_phase(machine, ENCOUNTER_CATCH_ROLL, 4);
        return;
    }
    // The frame stands at 4 here, so the sparkles run from frame 4 and the phase lasts two
    // redraws, not six.
    change_phase(machine, ENCOUNTER_CAUGHT, 6);
    play_sound(machine, 0);
}

void caught_shown_input(Machine& machine) {
    catch_store(machine);
    // The catch store may have opened slot_replace because all creature slots are in use.
    if (screen_state(machine) == screen::encounter) go_home(machine);
}

}  // namespace

// The caller must have chosen the creature beforehand, as it is not set here. The battle byte
// loses its shown flag and mood but keeps the last action and move; mood 0 makes the first draw
// use the first row of chances.
void begin_encounter(Machine& machine) {
    set(machine, phase, ENCOUNTER_ENTRANCE);
    set(machine, companion_hp, 4);
    set(machine, creature_hp, 4);
    set(machine, frame, 0);
    set(machine, length, 6);
    set(machine, companion_x, COMPANION_REST_X);
    set(machine, creature_x, 0xE0);  // off screen to the left until the entrance
    set(machine, battle, static_cast<u8>(var(machine, battle) & 0x1E));
    set(machine, catch_successes, 0);
    play_sound(machine, 10);
    set_screen_state(machine, screen::encounter);
}

void encounter_input(Machine& machine) {
    u8 buttons = ram_read(machine, ram::buttons_pressed);
    bool any = (buttons & BUTTON_ANY) != 0;
    // The frame is advanced by encounter_render alone, so a phase of length 6 started at frame 0
    // is running until six redraws have been made.
    bool running = var(machine, frame) < var(machine, length);
    bool quiet = read_be16(machine, ram::sound_ptr) == 0;
    switch (var(machine, phase)) {
    case ENCOUNTER_ENTRANCE:
        if (!running) start_phase(machine, ENCOUNTER_NAME, 3);
        break;
    case ENCOUNTER_NAME:
        set(machine, creature_x, device_read(machine, static_cast<u16>(ROM_ENTRANCE_X + var(machine, frame))));
        if (running) break;
        // From here on the creature's hit points are drawn as well.
        set_ram_bits(machine, battle, BATTLE_CREATURE_SHOWN);
        if (quiet && any) set(machine, phase, ENCOUNTER_CHOOSE);
        break;
    case ENCOUNTER_CHOOSE:
        if (quiet) choose_input(machine, buttons);
        break;
    case ENCOUNTER_COMPANION_ATTACKS:
        companion_attacks_input(machine, running, quiet);
        break;
    case ENCOUNTER_CREATURE_ATTACKS:
        creature_attacks_input(machine, running, quiet);
        break;
    case ENCOUNTER_LOST:
        if (!running) encounter_lost(machine);
        break;
    case ENCOUNTER_WATTS_LOST:
        if (any) go_home(machine);
        break;
    case ENCOUNTER_CREATURE_LEAVES:
        creature_leaves_input(machine, buttons);
        break;
    case ENCOUNTER_EVADED:
        if (!running) {
            // Mood 4 is reached only this way, after both sides have evaded.
            set_mood(machine, 4);
            set(machine, phase, ENCOUNTER_CHOOSE);
        }
        break;
    case ENCOUNTER_BROKE_FREE:
        if (!running) {
            play_sound(machine, 14);
            start_phase(machine, ENCOUNTER_CREATURE_LEAVES, 10);
        }
        break;
    case ENCOUNTER_BALL_THROWN:
        if (!running) {
            // Hides the creature's hit points once the ball closes. The flag is not set again when
            // the creature breaks free.
            clear_ram_bits(machine, battle, BATTLE_CREATURE_SHOWN);
            start_phase(machine, ENCOUNTER_BALL_CLOSES, 2);
        }
        break;
    case ENCOUNTER_BALL_CLOSES:
        if (!running) start_phase(machine, ENCOUNTER_BALL_LANDS, 3);
        break;
    case ENCOUNTER_BALL_LANDS:
        if (!running) start_phase(machine, ENCOUNTER_CATCH_ROLL, 4);
        break;
    case ENCOUNTER_CATCH_ROLL:
        if (!running) catch_roll_input(machine);
        break;
    case ENCOUNTER_ROLL_PASSED:
        if (!running) roll_passed_input(machine);
        break;
    case ENCOUNTER_CAUGHT:
        if (!running) {
            change_phase(machine, ENCOUNTER_CAUGHT_SHOWN, 6);
            play_sound(machine, 7);
        }
        break;
    case ENCOUNTER_CAUGHT_SHOWN:
        if (!running && any) caught_shown_input(machine);
        break;
    case ENCOUNTER_ROLL_FAILED:
        if (!running) change_phase(machine, ENCOUNTER_BROKE_FREE, 6);
        break;
    default:
        break;
    }
}

// Cuts the ball's outline out of the creature's picture and puts the ball in its place. The
// creature's frame must already be in image_scratch, and the ball and its mask in their own RAM
// areas. A picture column has two bytes per strip of eight rows, with the top row in the lowest
// bit.
void combine_ball_with_creature(Machine& machine, u8 ball_x, u8 ball_y, u8 creature_x_position) {
    constexpr u16 PICTURE = ram::image_scratch;  // 32 columns, three strips of 64 bytes
    constexpr u16 BALL = ram::ball_picture;
    constexpr u16 BALL_MASK = ram::ball_mask;
    // Offset of the ball's first column in the picture, as a signed byte: a ball that starts
    // left of the picture (offset −7…−1) overlaps it with its right-hand columns only.
    int offset = static_cast<i8>(static_cast<u8>(ball_x - creature_x_position));
    // A ball at y 13 starts in strip 1, five rows down: its upper three rows fall into strip 1 and
    // its lower five into strip 2.
    u8 shift = ball_y & 7;
    u8 strip = ball_y >> 3;
    for (int j = 0; j < 8; ++j) {
        int column = offset + j;
        if (column < 0 || column >= 32) continue;
        u8 b0 = ram_read(machine, static_cast<u16>(BALL + 2 * j));
        u8 b1 = ram_read(machine, static_cast<u16>(BALL + 2 * j + 1));
        u8 mask = ram_read(machine, static_cast<u16>(BALL_MASK + j));
        // Bits set in keep preserve the picture; the others are cleared before the ball's two
        // bytes are ORed in.
        auto blend = [&](u8 strip_index, u8 keep, u8 ink0, u8 ink1) {
            if (strip_index >= 3) return;  // below the picture
            u16 at = static_cast<u16>(PICTURE + 64 * strip_index + 2 * column);
            device_write(machine, at, static_cast<u8>((ram_read(machine, at) & keep) | ink0));
            u16 next = static_cast<u16>(at + 1);
            device_write(machine, next, static_cast<u8>((ram_read(machine, next) & keep) | ink1));
        };
        auto shl = [](u32 v, int s) { return static_cast<u8>(s >= 8 ? 0 : (v << s) & 0xFF); };
        auto shr = [](u32 v, int s) { return static_cast<u8>(s >= 8 ? 0 : v >> s); };
        // The low bits are filled with ones to keep the rows above the ball: a shift of 5 adds
        // 0x1F, a shift of 0 adds nothing.
        blend(strip, static_cast<u8>(shl(mask, shift) | shr(0xFF, 8 - shift)), shl(b0, shift), shl(b1, shift));
        // From y 16 on the ball starts in the last strip and its overflow lies below the picture.
        // At a shift of 0 this second blend keeps everything and adds no ink.
        if (ball_y <= 15) {
            blend(static_cast<u8>(strip + 1), static_cast<u8>(shl(0xFF, shift) | shr(mask, 8 - shift)),
                  shr(b0, 8 - shift), shr(b1, 8 - shift));
        }
    }
}

// ---- The screen ----

namespace {

// EEPROM pictures of the encounter.
constexpr u16 COMPANION_SPRITE = 0x91BE;      // 32×24, two frames of 192 bytes
constexpr u16 COMPANION_NAME = 0x993E;        // 80×16
constexpr u16 HIT_POINT_PIP = 0x2030;         // 8×8
constexpr u16 ROUTE_CREATURE_RECORDS = 0x8F52;  // 16 bytes each
constexpr u16 ROUTE_CREATURE_PICTURES = 0x9A7E; // 384 bytes each: two 32×24 frames
constexpr u16 ROUTE_CREATURE_NAMES = 0xA4FE;    // 80×16, 320 bytes each
constexpr u16 SPECIAL_CREATURE_RECORD = 0xBF08;
constexpr u16 SPECIAL_CREATURE_PICTURE = 0xBF7C;
constexpr u16 SPECIAL_CREATURE_NAME = 0xC6FC;
constexpr u16 BALL_PICTURE = 0x0460;          // 8×8
constexpr u16 BALL_MASK_PICTURE = 0x0480;     // 8 bytes, one per column
constexpr u16 ACTION_PANEL = 0x2050;          // 96×32
constexpr u16 HARD_HIT_EFFECT = 0x1EF0;       // 16×32
constexpr u16 HIT_EFFECT = 0x1E70;            // 16×32
constexpr u16 CLOSED_BALL = 0x1F70;           // 32×24
constexpr u16 SPARKLE = 0x2040;               // 8×8
// The same ROM address as SINE_TABLE in step_detection.h: a step of 8 bytes is every fourth entry.
// Frame 4 reads entry 16, which is 2048 there, so the ball is then 16 rows above its start, at y
// 4.
constexpr u16 ROM_BALL_HEIGHT = 0xBDD0;       // u16 big-endian every 8 bytes: y = 20 − value / 128

constexpr u16 CREATURE_PICTURE = ram::image_scratch;
constexpr u16 BALL_RAM = ram::ball_picture;
constexpr u16 BALL_MASK_RAM = ram::ball_mask;

constexpr u8 MESSAGE_Y = 48;
constexpr u8 BORDER_ALL = 15;
constexpr u8 BORDER_OPEN_TOP = 14;
constexpr u8 BORDER_OPEN_BOTTOM = 13;
constexpr u8 EFFECT_FRAME = 4;

u8 frame_count(const Machine& machine) { return ram_read(machine, ram::frame_count); }
u8 frame_bit(const Machine& machine) { return frame_count(machine) & 1; }
bool quiet(const Machine& machine) { return read_be16(machine, ram::sound_ptr) == 0; }

u16 creature_name(const Machine& machine) {
    u8 choice = var(machine, creature);
    // Choices count from 1, so creature 2 has its name at 0xA4FE + 320 = 0xA63E.
    return choice <= 3 ? static_cast<u16>(ROUTE_CREATURE_NAMES + 320 * (choice - 1)) : SPECIAL_CREATURE_NAME;
}

void draw_creature_name(Machine& machine) { draw_boxed_name(machine, creature_name(machine)); }
void draw_companion_name(Machine& machine) { draw_boxed_name(machine, COMPANION_NAME); }

void draw_companion(Machine& machine) {
    load_picture(machine, static_cast<u16>(COMPANION_SPRITE + 192 * frame_bit(machine)), 192);
    draw_image(machine, var(machine, companion_x), 8, ram::image_scratch, 32, 24);
}

void draw_hit_points(Machine& machine) {
    // One pip is loaded and drawn repeatedly, so nothing inside the two loops may reuse
    // image_scratch. Four companion points take x 56 to 87.
    load_picture(machine, HIT_POINT_PIP, 16);
    for (u8 k = 0; k < var(machine, companion_hp); ++k) {
        draw_image(machine, static_cast<u8>(56 + 8 * k), 0, ram::image_scratch, 8, 8);
    }
    if (!(var(machine, battle) & BATTLE_CREATURE_SHOWN)) return;
    for (u8 k = 0; k < var(machine, creature_hp); ++k) {
        draw_image(machine, static_cast<u8>(8 + 8 * k), 24, ram::image_scratch, 8, 8);
    }
}

// Loads the creature's current frame into image_scratch, facing the companion.
bool load_creature(Machine& machine) {
    u8 choice = var(machine, creature);
    // Outside 1 to 4 there is no picture to load, and draw_creature then leaves the creature out.
    if (choice < 1 || choice > 4) return false;
    u16 record = SPECIAL_CREATURE_RECORD;
    u16 picture = static_cast<u16>(SPECIAL_CREATURE_PICTURE + 192 * frame_bit(machine));
    if (choice <= 3) {
        record = static_cast<u16>(ROUTE_CREATURE_RECORDS + 16 * (choice - 1));
        picture = static_cast<u16>(ROUTE_CREATURE_PICTURES + 384 * (choice - 1) + 192 * frame_bit(machine));
    }
    // The record and the picture share image_scratch, so the facing bit has to be read before the
    // picture overwrites it.
    load_picture(machine, record, 16);
    bool faces_right = ram_read(machine, static_cast<u16>(ram::image_scratch + 14)) & 0x01;
    load_picture(machine, picture, 384);
    if (!faces_right) mirror_sprite(machine, CREATURE_PICTURE);
    return true;
}

// The ball flies from the right towards the creature and hides part of it.
void draw_ball_throw(Machine& machine) {
    u8 n = var(machine, frame);
    u8 cx = var(machine, creature_x);
    load_picture(machine, BALL_PICTURE, 16, BALL_RAM);
    load_picture(machine, BALL_MASK_PICTURE, 8, BALL_MASK_RAM);
    // The ball moves four columns left per frame, from x 44 at frame 0 to 24 at frame 5, close to
    // the x 20 at which it lands.
    u8 bx = static_cast<u8>(44 - 4 * n);
    u16 height = read_be16(machine, static_cast<u16>(ROM_BALL_HEIGHT + 8 * (n % 64)));
    u8 by = static_cast<u8>(20 - height / 128);
    draw_image(machine, bx, by, BALL_RAM, 8, 8);
    // The creature is drawn after the ball, so the ball is also blended into the creature's
    // picture to stay visible where the two overlap.
    combine_ball_with_creature(machine, bx, by, cx);
    draw_sprite(machine, static_cast<i8>(cx), 0, CREATURE_PICTURE);
    draw_message(machine, MESSAGE_Y, 39, BORDER_ALL, false);
}

void draw_creature(Machine& machine, u8 current_phase) {
    // Depends on the numeric order of the phases: those after the throw show no creature, so a new
    // phase's place in the enum decides whether it does.
    if (current_phase > ENCOUNTER_BALL_THROWN || !load_creature(machine)) return;
    if (current_phase == ENCOUNTER_BALL_THROWN) {
        draw_ball_throw(machine);
        return;
    }
    draw_sprite(machine, static_cast<i8>(var(machine, creature_x)), 0, CREATURE_PICTURE);
}

// An attack's effect: at frame 4 exactly, its sound and its 16×32 picture.
void attack_effect(Machine& machine, u8 sound, u16 picture) {
    // The frame passes 4 once per attack phase, so the sound starts once and the picture shows for
    // one redraw. The text uses a comparison with at least 4 instead and stays up to the end.
    if (var(machine, frame) != EFFECT_FRAME) return;
    play_sound(machine, sound);
    draw_eeprom_picture(machine, picture, 40, 0, 16, 32);
}

void draw_ball_at(Machine& machine, u8 x, u8 y) { draw_eeprom_picture(machine, BALL_PICTURE, x, y, 8, 8); }

// Pages 0 … 2 − n and 5 + n … 7 dark: the screen opens over the entrance's first frames.
void draw_opening(Machine& machine, u8 n) {
    if (n > 2) return;
    for (u8 page = 0; page < 8; ++page) {
        // At n = 0 pages 0–2 and 5–7 are dark, at n = 1 pages 0–1 and 6–7, at n = 2 pages 0 and 7.
        if (page <= 2 - n || page >= 5 + n) fill_page_band(machine, page, 0xFF);
    }
}

void draw_companion_attack(Machine& machine, u8 n) {
    bool shown = n >= EFFECT_FRAME;
    // The same move that companion_attacks_input settles at the end of the phase, so text and lost
    // points agree as long as it is not redrawn in between.
    switch (creature_move(machine)) {
    case 2:
        attack_effect(machine, 13, HARD_HIT_EFFECT);
        if (shown) {
            draw_message(machine, 32, 37, BORDER_OPEN_BOTTOM, false);
            draw_message(machine, MESSAGE_Y, 38, BORDER_OPEN_TOP, false);
        }
        break;
    case 1:
        if (n == EFFECT_FRAME) play_sound(machine, 12);
        if (shown) {
            draw_creature_name(machine);
            draw_message(machine, MESSAGE_Y, 36, BORDER_OPEN_TOP, false);
        }
        break;
    default:
        attack_effect(machine, 11, HIT_EFFECT);
        if (shown) {
            draw_companion_name(machine);
            draw_message(machine, MESSAGE_Y, 35, BORDER_OPEN_TOP, false);
        }
        break;
    }
}

void draw_creature_attack(Machine& machine, u8 n) {
    bool shown = n >= EFFECT_FRAME;
    if (action(machine) == ACTION_EVADE) {
        if (n == EFFECT_FRAME) play_sound(machine, 12);
        if (shown) {
            draw_companion_name(machine);
            draw_message(machine, MESSAGE_Y, 36, BORDER_OPEN_TOP, false);
        }
    } else if (action(machine) == ACTION_ATTACK) {
        attack_effect(machine, 11, HIT_EFFECT);
        if (shown) {
            draw_creature_name(machine);
            draw_message(machine, MESSAGE_Y, 35, BORDER_OPEN_TOP, false);
        }
    }
}

// The sparkles fly up and out from the ball; one that has left the top is no longer drawn.
void draw_sparkles(Machine& machine, u8 n) {
    load_picture(machine, SPARKLE, 16);
    int left_y = 10 - 2 * n;
    int right_y = 12 - 2 * n;
    // At n = 6 the left sparkle would be at y -2 and is left out, while the right one is at 0.
    // Without the test the cast would turn -2 into 254.
    if (left_y >= 0) draw_image(machine, static_cast<u8>(12 - n), static_cast<u8>(left_y), ram::image_scratch, 8, 8);
    if (right_y >= 0) draw_image(machine, static_cast<u8>(28 + n), static_cast<u8>(right_y), ram::image_scratch, 8, 8);
}

void draw_phase(Machine& machine, u8 current_phase) {
    u8 n = var(machine, frame);
    u8 len = var(machine, length);
    switch (current_phase) {
    case ENCOUNTER_ENTRANCE:
        draw_opening(machine, n);
        break;
    case ENCOUNTER_NAME:
        // The same conditions under which encounter_input accepts a button, so the text appears
        // when a press can take effect.
        if (n >= len && quiet(machine)) {
            draw_creature_name(machine);
            draw_message(machine, MESSAGE_Y, 31, BORDER_OPEN_TOP, true);
        }
        break;
    case ENCOUNTER_CHOOSE:
        draw_eeprom_picture(machine, ACTION_PANEL, 0, 32, 96, 32);
        break;
    case ENCOUNTER_COMPANION_ATTACKS:
        draw_companion_attack(machine, n);
        break;
    case ENCOUNTER_CREATURE_ATTACKS:
        draw_creature_attack(machine, n);
        break;
    case ENCOUNTER_LOST:
        draw_creature_name(machine);
        draw_message(machine, MESSAGE_Y, 34, BORDER_OPEN_TOP, false);
        break;
    case ENCOUNTER_WATTS_LOST:
        draw_watts_line(machine, read_be16(machine, watts_lost));
        draw_message(machine, MESSAGE_Y, 42, BORDER_OPEN_TOP, true);
        break;
    case ENCOUNTER_CREATURE_LEAVES:
        // The text appears at the frame at which the creature has left the screen.
        if (n >= EFFECT_FRAME) {
            draw_creature_name(machine);
            draw_message(machine, MESSAGE_Y, 33, BORDER_OPEN_TOP, true);
        }
        break;
    case ENCOUNTER_EVADED:
        draw_message(machine, MESSAGE_Y, 41, BORDER_ALL, false);
        break;
    case ENCOUNTER_BROKE_FREE:
        draw_message(machine, MESSAGE_Y, 40, BORDER_ALL, false);
        break;
    case ENCOUNTER_BALL_LANDS:
    case ENCOUNTER_ROLL_PASSED:
        draw_ball_at(machine, 20, 12);
        break;
    case ENCOUNTER_CATCH_ROLL: {
        static constexpr u8 WOBBLE_X[4] = {19, 20, 21, 20};
        // The wobble follows the general frame_count, because the phase's own frame stands still
        // during the later rolls.
        draw_ball_at(machine, WOBBLE_X[frame_count(machine) & 3], 12);
        break;
    }
    case ENCOUNTER_CAUGHT:
        draw_ball_at(machine, 20, 12);
        draw_sparkles(machine, n);
        break;
    case ENCOUNTER_CAUGHT_SHOWN:
        draw_ball_at(machine, 20, 12);
        draw_creature_name(machine);
        draw_message(machine, MESSAGE_Y, 32, BORDER_OPEN_TOP, true);
        break;
    case ENCOUNTER_BALL_CLOSES:
    case ENCOUNTER_ROLL_FAILED:
        draw_eeprom_picture(machine, CLOSED_BALL, 8, 0, 32, 24);
        break;
    default:
        break;
    }
}

}  // namespace

void encounter_render(Machine& machine) {
    u8 current_phase = var(machine, phase);
    draw_companion(machine);
    draw_hit_points(machine);
    draw_creature(machine, current_phase);
    draw_phase(machine, current_phase);  // the dispatch adds the low-level icon
    u8 n = var(machine, frame);
    // Advanced after drawing, so a phase started at 0 shows its frame 0 first. The frame stops at
    // the length and keeps that value for changes that do not restart it.
    if (n < var(machine, length)) set(machine, frame, static_cast<u8>(n + 1));
}
