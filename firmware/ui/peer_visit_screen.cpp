#include <algorithm>

#include "device/address_access.h"
#include "device/ram_map.h"
#include "firmware/graphics/image_blits.h"
#include "firmware/timing/melody_player.h"
#include "firmware/ui/comm_screens.h"
#include "firmware/ui/screen_drawing.h"
#include "firmware/ui/screen_pictures.h"
#include "firmware/ui/screen_state.h"

namespace {

constexpr u16 SCRATCH = ram::image_scratch;
using namespace peer_visit_ram;

constexpr u16 drop_shifts = 0xBE70;  // ROM: the drop icons' shifts, from the left
constexpr u8 REDRAWS_PER_STEP = 8;
constexpr u8 LAST_STEP = 4;
constexpr u8 LINE_VISITOR_CAME = 43;
constexpr u8 LINE_A_PRESENT = 49;
constexpr u8 LINE_YOURS_NOW = 15;

u8 frame_count(const Machine& machine) { return ram_read(machine, ram::frame_count); }

// The visitor walks in from the left during step 0 and faces the companion.
void draw_walkers(Machine& machine, u8 step) {
    bool second = frame_count(machine) & 1;
    draw_eeprom_picture(machine, static_cast<u16>(picture::companion_walk + 192 * second), 56, 8, 32, 24);
    load_picture(machine, second ? picture::visitor_walk_second : picture::visitor_walk, 192);
    if (!(ram_read(machine, ram::screen_sub) & VISITOR_AS_STORED)) mirror_sprite(machine, SCRATCH);
    u8 x = step != 0 ? 8 : static_cast<u8>(3 * ram_read(machine, step_redraws) - 13);
    draw_sprite(machine, static_cast<i8>(x), 8, SCRATCH);
}

void draw_visitor_name(Machine& machine) {
    draw_name_box(machine);
    load_picture(machine, picture::visitor_name, 320);
    set_top_line(machine, SCRATCH, 80);
    draw_image(machine, 2, 32, SCRATCH, 80, 16);
}

// The present's drops appear one after another along the top edge; the better the walk,
// the more of them.
struct DropRow {
    u8 first_x;
    u8 count;
    u8 first_shift;  // index into the shift table
};

DropRow drop_row(u8 tier, u8 redraws) {
    switch (tier) {
    case 44: return {28, static_cast<u8>(std::min(redraws + 1, 5)), 0};
    case 45: return {28, static_cast<u8>(std::min(redraws + 1, 4)), 0};
    case 46: return {36, static_cast<u8>(redraws < 4 ? redraws / 2 + 1 : 3), 1};
    case 47: return {36, static_cast<u8>(redraws < 2 ? redraws / 2 + 1 : 2), 1};
    case 48: return {44, 1, 2};
    default: return {0, 0, 0};
    }
}

void draw_drops(Machine& machine) {
    u8 tier = ram_read(machine, present_tier);
    DropRow row = drop_row(tier, ram_read(machine, step_redraws));
    for (u8 i = 0; i < row.count; ++i) {
        i8 shift = static_cast<i8>(device_read(machine, static_cast<u16>(drop_shifts + row.first_shift + i)));
        draw_drop_icon(machine, static_cast<u8>(row.first_x + 8 * i), shift);
    }
    draw_message(machine, 48, tier, 15, false);
}

void draw_present(Machine& machine) {
    draw_eeprom_picture(machine, picture::parcel, 32, 4, 32, 24);
    u8 watts = ram_read(machine, present_watts);
    if (watts != 0) {
        draw_watts_line(machine, watts);
    } else {
        load_picture(machine, static_cast<u16>(picture::item_names + 384 * ram_read(machine, present_item)), 384);
        frame_buffer_border(machine, 96, SCRATCH, 13);
        draw_image(machine, 0, 32, SCRATCH, 96, 16);
    }
    draw_message(machine, 48, LINE_YOURS_NOW, 14, false);
}

// Eight redraws a step; the present's drops come with a chime, the present itself with another.
void advance(Machine& machine, u8 step) {
    u8 redraws = static_cast<u8>(ram_read(machine, step_redraws) + 1);
    if (redraws >= REDRAWS_PER_STEP) {
        redraws = 0;
        if (step == 1) play_sound(machine, sound::visit);
        if (step == 3) play_sound(machine, sound::chime);
        step = static_cast<u8>(step + 1);
        device_write(machine, ram::screen_step, step);
    }
    device_write(machine, step_redraws, redraws);
    if (step > LAST_STEP) go_home(machine);
}

}  // namespace

void peer_visit_render(Machine& machine) {
    u8 step = ram_read(machine, ram::screen_step);
    if (step <= 2) draw_walkers(machine, step);
    switch (step) {
    case 1:
        draw_visitor_name(machine);
        draw_message(machine, 48, LINE_VISITOR_CAME, 14, false);
        break;
    case 2: draw_drops(machine); break;
    case 3:
        draw_eeprom_picture(machine, picture::parcel, 32, 4, 32, 24);
        draw_message(machine, 48, LINE_A_PRESENT, 15, false);
        break;
    case 4: draw_present(machine); break;
    default: break;
    }
    advance(machine, step);
}
