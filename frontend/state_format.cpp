#include "frontend/state_format.h"

#include <cstddef>
#include <cstring>
#include <iterator>
#include <memory>
#include <vector>

#include "firmware/timing/cold_boot.h"

namespace {

constexpr u8 STATE_MAGIC[4] = {'P', 'W', 'S', 1};  // magic, then the version

constexpr std::size_t NO_SHARER = ~std::size_t{0};

// One field of the device core: where it lies in the record, the width of one value in bytes
// (each stored big-endian) and how many values it holds. A one-byte field may share its byte
// with a 0/1 flag of the record, kept in bit 1 (`sharer`, the flag's offset).
struct StateField {
    std::size_t offset;
    std::size_t width;
    std::size_t count;
    std::size_t sharer = NO_SHARER;
};

#define MACHINE_FIELD(member, width) \
    StateField { offsetof(Machine, member), width, sizeof(Machine::member) / (width) }
#define LCD_FIELD(member, width)                                                     \
    StateField {                                                                     \
        offsetof(Machine, lcd) + offsetof(LcdController, member), width,             \
            sizeof(LcdController::member) / (width)                                  \
    }
#define LCD_FIELD_SHARED(member, sharer_member)                                               \
    StateField {                                                                              \
        offsetof(Machine, lcd) + offsetof(LcdController, member), 1, 1,                       \
            offsetof(Machine, lcd) + offsetof(LcdController, sharer_member)                   \
    }

// The file's layout after the magic and version, in file order.
constexpr StateField STATE_FIELDS[] = {
    MACHINE_FIELD(ram, 1),
    LCD_FIELD(vram, 1),
    LCD_FIELD(page, 1),
    LCD_FIELD(column, 1),
    LCD_FIELD(start_line, 1),
    LCD_FIELD(contrast, 1),
    // The controller's reverse flag came after the first states were written: it rides in
    // bit 1 of the display-on byte, which those states hold as 0 or 1 (normal levels).
    LCD_FIELD_SHARED(display_on, reverse),
    LCD_FIELD(power_save, 1),
    LCD_FIELD(command, 1),
    LCD_FIELD(command_length, 1),
    MACHINE_FIELD(now, 8),
    MACHINE_FIELD(clock_second, 1),
    MACHINE_FIELD(clock_minute, 1),
    MACHINE_FIELD(clock_hour, 1),
    MACHINE_FIELD(quarter_phase, 1),
    MACHINE_FIELD(next_quarter, 8),
    MACHINE_FIELD(pending_events, 1),
    MACHINE_FIELD(event_mask, 1),
    MACHINE_FIELD(sampling_enabled, 1),
    MACHINE_FIELD(next_sample, 8),
    MACHINE_FIELD(sound_enabled, 1),
    MACHINE_FIELD(sound_output, 1),
    MACHINE_FIELD(sound_running, 1),
    MACHINE_FIELD(sound_period, 2),
    MACHINE_FIELD(sound_duty_a, 2),
    MACHINE_FIELD(sound_duty_b, 2),
    MACHINE_FIELD(sound_last_event, 8),
    MACHINE_FIELD(wake_request, 1),
    MACHINE_FIELD(host_buttons, 1),
    MACHINE_FIELD(events_held, 1),
    MACHINE_FIELD(ir_time_base, 8),
};

#undef MACHINE_FIELD
#undef LCD_FIELD
#undef LCD_FIELD_SHARED

u64 load_native(const u8* field, std::size_t width) {
    switch (width) {
    case 2: {
        u16 value;
        std::memcpy(&value, field, 2);
        return value;
    }
    case 8: {
        u64 value;
        std::memcpy(&value, field, 8);
        return value;
    }
    default:
        return *field;
    }
}

void store_native(u8* field, std::size_t width, u64 value) {
    switch (width) {
    case 2: {
        u16 narrow = static_cast<u16>(value);
        std::memcpy(field, &narrow, 2);
        break;
    }
    case 8:
        std::memcpy(field, &value, 8);
        break;
    default:
        *field = static_cast<u8>(value);
    }
}

void write_big_endian(u8* out, std::size_t width, u64 value) {
    for (std::size_t i = 0; i < width; ++i) out[i] = static_cast<u8>(value >> (8 * (width - 1 - i)));
}

u64 read_big_endian(const u8* in, std::size_t width) {
    u64 value = 0;
    for (std::size_t i = 0; i < width; ++i) value = (value << 8) | in[i];
    return value;
}

constexpr u8 SHARER_BIT = 0x02;

// A byte and the 0/1 flag kept in its bit 1. Reading leaves the byte's other bits as they are
// stored, so that a value the field can't hold still shows to the checks.
void transfer_shared_byte(StateDirection direction, u8& stored, u8& value, u8& flag) {
    if (direction == StateDirection::machine_to_buffer) {
        stored = static_cast<u8>((value & ~SHARER_BIT) | (flag != 0 ? SHARER_BIT : 0));
        return;
    }
    value = static_cast<u8>(stored & ~SHARER_BIT);
    flag = (stored & SHARER_BIT) != 0 ? 1 : 0;
}

}  // namespace

std::size_t transfer_state(StateDirection direction, u8* buffer, Machine& record) {
    std::size_t cursor = 0;
    if (direction == StateDirection::machine_to_buffer) std::memcpy(buffer, STATE_MAGIC, sizeof STATE_MAGIC);
    cursor += sizeof STATE_MAGIC;  // reading skips them: the caller has checked them
    u8* base = reinterpret_cast<u8*>(&record);
    for (const StateField& field : STATE_FIELDS) {
        if (field.sharer != NO_SHARER) {
            transfer_shared_byte(direction, buffer[cursor++], base[field.offset], base[field.sharer]);
            continue;
        }
        for (std::size_t i = 0; i < field.count; ++i) {
            u8* value = base + field.offset + i * field.width;
            if (direction == StateDirection::machine_to_buffer)
                write_big_endian(buffer + cursor, field.width, load_native(value, field.width));
            else
                store_native(value, field.width, read_big_endian(buffer + cursor, field.width));
            cursor += field.width;
        }
    }
    return cursor;
}

std::size_t state_length() {
    static const std::size_t length = [] {
        auto scratch_record = std::make_unique<Machine>();
        std::vector<u8> scratch_buffer(STATE_BUFFER_SIZE);
        return transfer_state(StateDirection::machine_to_buffer, scratch_buffer.data(), *scratch_record);
    }();
    return length;
}

namespace {

struct StateRecordKind {
    const u8* tag;
    std::size_t size;  // tag included
};

constexpr StateRecordKind STATE_RECORDS[] = {
    {STATE_TRAILER_TAG, STATE_TRAILER_SIZE},
    {STATE_SAVED_AT_TAG, STATE_SAVED_AT_SIZE},
};
constexpr std::size_t TAG_SIZE = sizeof STATE_TRAILER_TAG;

// Walks the records after the core; calls `seen(kind index, record start)` for each. False
// when the bytes after the core aren't whole known records, each at most once.
template <typename Seen>
bool walk_state_records(const u8* bytes, std::size_t count, Seen seen) {
    std::size_t cursor = state_length();
    if (count < cursor || std::memcmp(bytes, STATE_MAGIC, sizeof STATE_MAGIC) != 0) return false;
    bool found[std::size(STATE_RECORDS)] = {};
    while (cursor < count) {
        if (count - cursor < TAG_SIZE) return false;
        std::size_t kind = 0;
        while (kind < std::size(STATE_RECORDS) && std::memcmp(bytes + cursor, STATE_RECORDS[kind].tag, TAG_SIZE) != 0)
            ++kind;
        if (kind == std::size(STATE_RECORDS) || found[kind] || count - cursor < STATE_RECORDS[kind].size) return false;
        found[kind] = true;
        seen(kind, bytes + cursor);
        cursor += STATE_RECORDS[kind].size;
    }
    return true;
}

}  // namespace

bool is_readable_state(const u8* bytes, std::size_t count) {
    return walk_state_records(bytes, count, [](std::size_t, const u8*) {});
}

const u8* find_state_record(const u8* bytes, std::size_t count, const u8 (&tag)[4]) {
    const u8* body = nullptr;
    const bool readable = walk_state_records(bytes, count, [&](std::size_t kind, const u8* record) {
        if (std::memcmp(STATE_RECORDS[kind].tag, tag, TAG_SIZE) == 0) body = record + TAG_SIZE;
    });
    return readable ? body : nullptr;
}

void append_state_saved_at(std::vector<u8>& state, u64 saved_at_ms) {
    state.insert(state.end(), std::begin(STATE_SAVED_AT_TAG), std::end(STATE_SAVED_AT_TAG));
    u8 time[8];
    write_big_endian(time, sizeof time, saved_at_ms);
    state.insert(state.end(), std::begin(time), std::end(time));
}

std::optional<u64> state_saved_at(const u8* bytes, std::size_t count) {
    const u8* body = find_state_record(bytes, count, STATE_SAVED_AT_TAG);
    if (body == nullptr) return std::nullopt;
    return read_big_endian(body, 8);
}

void load_state(Machine& machine, const u8* bytes) {
    clear_device_core(machine);
    machine.host = nullptr;
    transfer_state(StateDirection::buffer_to_machine, const_cast<u8*>(bytes), machine);
    machine.host = &machine.services;
    restore_tone_from_sound_timer(machine);
}
