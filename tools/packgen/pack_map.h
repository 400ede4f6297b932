// The EEPROM map of our content pack and demo walker: every area packgen fills, its size,
// the picture size or format stored there and the screen that reads it. Both packgen and the
// pack tests use this one table.
//
// Kinds:
//   pack     content a peer writes into a walker (pictures, texts, sounds, route, specials);
//            these areas make up the list of EEPROM writes.
//   walker   the walker's own bytes (signature, test limits).
//   record   one copy of a redundant record: the record followed by its checksum byte.
//   shared   a name for bytes that lie inside another area (content names that area) and
//            that a screen or routine reads by this address; nothing extra is written.
#pragma once

#include <cstdint>

enum class AreaKind : std::uint8_t { pack, walker, record, shared };

struct PackArea {
    std::uint16_t address;
    std::uint16_t size;
    AreaKind kind;
    const char* content;  // asset names whose bytes fill the area, in order (space separated)
    const char* format;
    const char* screen;
};

inline constexpr PackArea PACK_AREAS[] = {
    // ---- the walker's own records ----
    {0x0000, 8, AreaKind::walker, "rom_signature", "8 bytes = ROM 0xBF98–0xBF9F", "cold boot: a formatted walker"},
    {0x0008, 8, AreaKind::walker, "test_limits", "2 × u8, 3 × u16 BE", "motion test limits"},
    {0x0080, 3, AreaKind::record, "hourly_record", "2 bytes + checksum", "hourly check, self-test step 13"},
    {0x0083, 41, AreaKind::record, "owner_record", "40 bytes + checksum", "owner; copied into the identity record"},
    {0x00AC, 65, AreaKind::record, "display_script", "64 bytes + checksum (absent: byte 0 is 0)", "display start-up"},
    {0x00ED, 105, AreaKind::record, "identity_record", "104 bytes + checksum (byte 91 = 3)", "cold boot, exchange"},
    {0x0156, 25, AreaKind::record, "status_block", "24 bytes + checksum", "status_block: counters and settings"},
    {0x016F, 2, AreaKind::record, "commit_marker", "1 byte + checksum", "cold boot: staged data commit"},
    {0x0180, 3, AreaKind::record, "hourly_record", "secondary copy", "hourly check"},
    {0x0183, 41, AreaKind::record, "owner_record", "secondary copy", "owner"},
    {0x01AC, 65, AreaKind::record, "display_script", "secondary copy", "display start-up"},
    {0x01ED, 105, AreaKind::record, "identity_record", "secondary copy", "cold boot, exchange"},
    {0x0256, 25, AreaKind::record, "status_block", "secondary copy", "status_block"},
    {0x026F, 2, AreaKind::record, "commit_marker", "secondary copy", "cold boot"},

    // ---- general pictures ----
    {0x0280, 320, AreaKind::pack, "digits", "10 × 8×16", "numbers everywhere"},
    {0x03C0, 32, AreaKind::pack, "clock_colon", "8×16", "profile: owner card clock"},
    {0x03E0, 32, AreaKind::pack, "day_minus", "8×16", "profile: history page header"},
    {0x0400, 32, AreaKind::pack, "cost_slash", "8×16", "menu: between cost and balance"},
    {0x0420, 64, AreaKind::pack, "watt_symbol", "16×16", "menu, watts lines"},
    {0x0460, 16, AreaKind::pack, "pod_icon", "8×8", "home/inventory caught icon, thrown pod, gift screen"},
    {0x0470, 16, AreaKind::pack, "special_pal_icon", "8×8", "home/inventory: special pal held"},
    {0x0480, 8, AreaKind::pack, "pod_mask", "8 mask bytes", "encounter: pod in front of the creature"},
    {0x0488, 16, AreaKind::pack, "item_icon", "8×8", "home, item search, inventory, lists"},
    {0x0498, 16, AreaKind::pack, "special_gift_icon", "8×8", "home/inventory: special gift held"},
    {0x04A8, 16, AreaKind::pack, "letter_icon", "8×8", "home/inventory: letter held"},
    {0x04B8, 64, AreaKind::pack, "stamp_icons", "4 × 8×8", "home/inventory, gift screen: stamps"},
    {0x04F8, 32, AreaKind::pack, "spot_arrow", "2 × 8×8", "item search cursor"},
    {0x0528, 32, AreaKind::pack, "bob_arrow", "2 × 8×8", "menu, inventory, slot choice, contrast cursor"},
    {0x0588, 32, AreaKind::pack, "side_arrow", "2 × 8×8", "encounter search, settings cursor"},
    {0x05A8, 16, AreaKind::pack, "choice_marker", "8×8", "settings: chosen page"},
    {0x05B8, 96, AreaKind::pack, "corner_arrows", "3 × 8×16 (left, right, back)", "menu, profile, lists"},
    {0x0638, 24, AreaKind::pack, "more_arrow more_arrow_mask", "8×8 + 8 mask bytes", "message lines: more"},
    {0x0660, 16, AreaKind::pack, "low_level_icon", "8×8", "every screen: low level"},
    {0x0670, 672, AreaKind::pack, "event_icons", "7 × 24×16", "home events, event messages"},
    {0x0910, 1920, AreaKind::pack,
     "title.seek title.dig title.connect title.card title.bag title.settings", "6 × 80×16", "menu titles"},
    {0x0CD0, 320, AreaKind::shared, "title.seek title.dig title.connect title.card title.bag title.settings",
     "80×16 (menu title 3)", "profile title"},
    {0x0E10, 320, AreaKind::shared, "title.seek title.dig title.connect title.card title.bag title.settings",
     "80×16 (menu title 4)", "inventory title"},
    {0x0F50, 320, AreaKind::shared, "title.seek title.dig title.connect title.card title.bag title.settings",
     "80×16 (menu title 5)", "settings title"},
    {0x1090, 384, AreaKind::pack, "menu_icons", "6 × 16×16", "menu"},
    {0x1210, 64, AreaKind::pack, "owner_icon", "16×16", "profile: owner card"},
    {0x1250, 320, AreaKind::pack, "owner_name", "80×16", "profile: owner card"},
    {0x1390, 64, AreaKind::pack, "route_icon", "16×16", "profile: owner card"},
    {0x13D0, 160, AreaKind::pack, "label.steps", "40×16", "profile: history, reward"},
    {0x1470, 128, AreaKind::pack, "label.time", "32×16", "profile: owner card clock"},
    {0x14F0, 160, AreaKind::pack, "label.day", "40×16", "profile: history header"},
    {0x1590, 256, AreaKind::pack, "label.walk_days", "64×16", "profile: history"},
    {0x1690, 160, AreaKind::pack, "label.sound", "40×16", "settings"},
    {0x1730, 160, AreaKind::pack, "label.shade", "40×16", "settings"},
    {0x17D0, 288, AreaKind::pack, "sound_levels", "3 × 24×16", "settings: sound page"},
    {0x18F0, 32, AreaKind::pack, "shade_box", "8×16", "settings: contrast page"},
    {0x1910, 192, AreaKind::pack, "gift_box", "32×24", "profile reward, inventory items, gift screen"},
    {0x19D0, 192, AreaKind::pack, "letter", "32×24", "inventory, gift screen"},
    {0x1A90, 192, AreaKind::pack, "parcel", "32×24", "received items, peer visit"},
    {0x1B50, 128, AreaKind::pack, "dig_spots", "2 × 16×16 (normal, marked)", "item search"},
    {0x1BD0, 128, AreaKind::pack, "label.tries", "32×16", "item search header"},
    {0x1C50, 96, AreaKind::pack, "label.left", "24×16", "item search header"},
    {0x1CB0, 192, AreaKind::pack, "grass", "32×24", "encounter search"},
    {0x1D70, 256, AreaKind::pack, "rustles", "4 × 16×16", "encounter search"},
    {0x1E70, 128, AreaKind::pack, "effect_bump", "16×32", "encounter: tackle"},
    {0x1EF0, 128, AreaKind::pack, "effect_big", "16×32", "encounter: big hit"},
    {0x1F70, 192, AreaKind::pack, "puff", "32×24", "encounter pod, arrival/departure/gift"},
    {0x2030, 16, AreaKind::pack, "heart_pip", "8×8", "encounter: hit points"},
    {0x2040, 16, AreaKind::pack, "sparkle", "8×8", "encounter catch, gift screen"},
    {0x2050, 768, AreaKind::pack, "action_panel", "96×32", "encounter: choose"},
    {0x2350, 256, AreaKind::pack, "link_picture", "32×32", "connecting, comm result, departure"},
    {0x2450, 32, AreaKind::pack, "signal_mark", "8×16", "connecting"},
    {0x2470, 16, AreaKind::pack, "drop_icon", "8×8", "peer visit: presents falling"},
    {0x2480, 16, AreaKind::pack, "travel_mark", "8×8", "arrival, departure"},
    {0x2490, 160, AreaKind::pack, "label.hours", "40×16", "profile: reward"},
    {0x2530, 26112, AreaKind::pack, "messages", "68 × 96×16 (lines 0–67)", "message lines of every screen"},
    {0x8B30, 320, AreaKind::pack, "title.replace", "80×16", "slot choice title"},

    // ---- sounds ----
    {0x8CB0, 64, AreaKind::pack, "sound_table", "16 × (offset LE, length, checksum)", "play_sound"},
    {0x8CF0, 528, AreaKind::pack, "sound_data", "two-byte sound records, up to 0x8EFF", "play_sound"},

    // ---- the route ----
    {0x8F00, 190, AreaKind::pack, "route_block", "190 bytes, 16-bit values LE", "walk events, draws, journal"},
    {0x8FBE, 192, AreaKind::pack, "route_picture", "32×24", "home, item search"},
    {0x907E, 320, AreaKind::pack, "route_name", "80×16", "profile: owner card"},
    {0x91BE, 384, AreaKind::pack, "pal_walk", "2 × 32×24", "home, encounter, inventory, exchange"},
    {0x933E, 1536, AreaKind::pack, "pal_large", "2 × 64×48", "home, arrival, departure"},
    {0x993E, 320, AreaKind::pack, "pal_name", "80×16", "boxed name, exchange"},
    {0x9A7E, 1152, AreaKind::pack, "creature_walk.0 creature_walk.1 creature_walk.2", "3 × 2 × 32×24",
     "encounter, inventory, slot choice"},
    {0x9D7E, 384, AreaKind::shared, "creature_walk.0 creature_walk.1 creature_walk.2", "2 × 32×24 (creature 2)",
     "home event 7: the new pal's sprite"},
    {0x9EFE, 1536, AreaKind::pack, "creature_large.2", "2 × 64×48", "home event 7: the new pal's large picture"},
    {0xA4FE, 960, AreaKind::pack, "creature_name.0 creature_name.1 creature_name.2", "3 × 80×16",
     "encounter, inventory, slot choice"},
    {0xA77E, 320, AreaKind::shared, "creature_name.0 creature_name.1 creature_name.2", "80×16 (creature 2)",
     "home event 7: the new pal's name"},
    {0xA8BE, 3840, AreaKind::pack,
     "item_name.0 item_name.1 item_name.2 item_name.3 item_name.4 item_name.5 item_name.6 item_name.7 item_name.8 "
     "item_name.9",
     "10 × 96×16", "item search, inventory, lists, events"},

    // ---- specials ----
    {0xBF00, 124, AreaKind::pack, "special_records", "124 bytes, 16-bit values LE", "special gift and special pal"},
    {0xBF08, 16, AreaKind::shared, "special_records", "16-byte creature record", "encounter, catch store"},
    {0xBF44, 4, AreaKind::shared, "special_records", "u16 LE steps, u8 chance, u8", "encounter draw"},
    {0xBF7A, 1, AreaKind::shared, "special_records", "u8 flag number", "encounter draw, catch store"},
    {0xBF7C, 384, AreaKind::pack, "special_walk", "2 × 32×24", "encounter with the special pal"},
    {0xC6FC, 320, AreaKind::pack, "special_name", "80×16", "encounter, catch store"},
    {0xC83C, 192, AreaKind::pack, "route_picture_variant", "32×24", "home, item search (variant route)"},
    {0xC8FC, 320, AreaKind::pack, "route_name_variant", "80×16", "profile (variant route)"},
    {0xCA3C, 384, AreaKind::pack, "special_gift_name", "96×16", "special gift: stored name"},

    // ---- the walker's visit record, sent to walkers it meets ----
    {0xCC00, 548, AreaKind::pack, "visit_record", "548 bytes", "walker-to-walker exchange"},
};

inline constexpr std::size_t PACK_AREA_COUNT = sizeof(PACK_AREAS) / sizeof(PACK_AREAS[0]);

// What a walk brings, split between the route and the walking pal. A peer sends a walk on
// route N with pal M as the route's writes and the pal's: the two never overlap, and together
// they fill the route block, the route's and the pal's pictures and names, the creatures'
// and the items' (0x8F00–0xB7BD, sent through the staging area) and the variant route's
// picture and name (0xC83C–0xCA3B, written in place).
enum class WalkPart : std::uint8_t { route, pal };

struct WalkRange {
    std::uint16_t first;
    std::uint16_t end;  // one past the last byte
    WalkPart part;
    const char* what;
};

inline constexpr WalkRange WALK_RANGES[] = {
    {0x8F00, 0x8F10, WalkPart::pal, "route block: the pal's record"},
    {0x8F10, 0x8F26, WalkPart::route, "route block: the route's label"},
    {0x8F26, 0x8F27, WalkPart::pal, "route block: the pal's cheer"},
    {0x8F27, 0x91BE, WalkPart::route, "route block: number, creatures, items; route picture and name"},
    {0x91BE, 0x9A7E, WalkPart::pal, "the pal's walking and large pictures and its name"},
    {0x9A7E, 0xB7BE, WalkPart::route, "the creatures' pictures and names, the items' names"},
    {0xC83C, 0xCA3C, WalkPart::route, "the variant route's picture and name"},
};
