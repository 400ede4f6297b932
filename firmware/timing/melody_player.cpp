#include "firmware/timing/melody_player.h"

#include "device/address_access.h"
#include "device/eeprom_routines.h"
#include "device/ram_map.h"

namespace {

constexpr u32 DURATION_UNIT = 81920;  // ticks of a duration byte of 1 at tempo 1
constexpr u16 GAP_TICKS = 0x140;     // the silent period after an untied note

u8 record_code(const Machine& machine, u16 record) {
    return device_read(machine, static_cast<u16>(record + 1)) & 0x7F;
}

void send_tone(Machine& machine, Tone tone) {
    machine.tone_sent_frequency = tone.frequency;
    machine.tone_sent_level = tone.level;
    if (machine.host != nullptr && machine.host->set_tone != nullptr)
        machine.host->set_tone(machine.host->user, tone.frequency, tone.level);
}

// The timer's period and duties for a pitch period P at the current sound level.
void program_timer(Machine& machine, u16 period) {
    switch (ram_read(machine, ram::sound_level)) {
        case 2:
            machine.sound_period = period;
            machine.sound_duty_a = machine.sound_duty_b = static_cast<u16>(period >> 1);
            break;
        case 1:
            machine.sound_period = period;
            machine.sound_duty_a = static_cast<u16>(period >> 1);
            machine.sound_duty_b = period;
            break;
        case 0:
            machine.sound_period = machine.sound_duty_a = machine.sound_duty_b = period;
            break;
        default:
            break;
    }
}

// The new period starts now; the pointer moves past the record just started.
void start_period(Machine& machine, u16 record) {
    machine.sound_last_event = machine.now;
    update_tone(machine);
    write_be16(machine, ram::sound_ptr, static_cast<u16>(record + 2));
}

// Ends the sound at the next sound pass (as an end record does).
// Counts the current note down. True when it is over and the next record is due.
bool count_note_down(Machine& machine, u16 record) {
    u16 left = read_be16(machine, ram::note_periods);
    if (left == 0) return true;
    write_be16(machine, ram::note_periods, static_cast<u16>(left - 1));
    if (left == 1) return true;
    // One period before an end record the output goes off.
    if (left == 2 && record_code(machine, record) == SOUND_CODE_END) {
        machine.sound_output = SOUND_OUTPUT_OFF;
        silence_tone(machine);
    }
    return false;
}

}  // namespace

Tone tone_of_sound_timer(const Machine& machine) {
    bool sounding = machine.sound_enabled != 0 && (machine.sound_output & SOUND_OUTPUT_ON) == SOUND_OUTPUT_ON &&
                    machine.sound_period != 0;
    if (!sounding) return {0, 0};
    u8 level = static_cast<u8>((machine.sound_duty_a != machine.sound_period) + (machine.sound_duty_b != machine.sound_period));
    if (level == 0) return {0, 0};
    return {static_cast<u16>(0x8000 / machine.sound_period), level};
}

void update_tone(Machine& machine) {
    Tone tone = tone_of_sound_timer(machine);
    if (tone.frequency != machine.tone_sent_frequency || tone.level != machine.tone_sent_level) send_tone(machine, tone);
}

void silence_tone(Machine& machine) {
    if (machine.tone_sent_frequency != 0 || machine.tone_sent_level != 0) send_tone(machine, {0, 0});
}

void stop_sound_timer(Machine& machine) {
    machine.sound_running = 0;
    machine.sound_enabled = 0;
    machine.sound_output = 0;
    silence_tone(machine);
}

void melody_step(Machine& machine) {
    u16 record = read_be16(machine, ram::sound_ptr);
    if (record == 0) return;
    if (!count_note_down(machine, record)) return;

    u16 gaps = read_be16(machine, ram::gap_periods);
    if (gaps != 0) {
        machine.sound_period = machine.sound_duty_a = machine.sound_duty_b = GAP_TICKS;
        machine.sound_last_event = machine.now;
        silence_tone(machine);
        write_be16(machine, ram::gap_periods, static_cast<u16>(gaps - 1));
        return;
    }

    u8 code = record_code(machine, record);
    if (code == SOUND_CODE_TEMPO) {
        // After a tempo record only a restart is recognised; anything else plays as a note.
        device_write(machine, ram::tempo, device_read(machine, record));
        record = static_cast<u16>(record + 2);
        write_be16(machine, ram::sound_ptr, record);
        code = record_code(machine, record);
    } else if (code == SOUND_CODE_END) {
        end_sound(machine);
        return;
    }
    if (code == SOUND_CODE_RESTART) {
        write_be16(machine, ram::sound_ptr, ram::sound_buffer);
        return;
    }

    u8 tempo = ram_read(machine, ram::tempo);
    if (tempo == 0) {  // no duration can be derived: the sound ends
        end_sound(machine);
        return;
    }
    u32 duration = device_read(machine, record) * DURATION_UNIT / tempo;

    if (code == SOUND_CODE_REST) {
        u8 rest_divisor = device_read(machine, static_cast<u16>(NOTE_PERIOD_TABLE + SOUND_CODE_REST));
        if (rest_divisor == 0) {
            end_sound(machine);
            return;
        }
        write_be16(machine, ram::note_periods, static_cast<u16>(duration / rest_divisor));
        program_timer(machine, 0);
        start_period(machine, record);
        return;
    }

    u8 period = device_read(machine, static_cast<u16>(NOTE_PERIOD_TABLE + code));
    if (period == 0) {
        end_sound(machine);
        return;
    }
    bool tied = (device_read(machine, static_cast<u16>(record + 1)) & SOUND_TIE) != 0;
    if (!tied) {
        // The gap is taken from the low 16 bits only; they wrap without borrowing.
        duration = (duration & 0x01FF0000u) | static_cast<u16>(duration - GAP_TICKS);
    }
    write_be16(machine, ram::gap_periods, tied ? 0 : 1);
    write_be16(machine, ram::note_periods, static_cast<u16>(duration / period));

    bool previous_tied = record != ram::sound_buffer &&
                         (device_read(machine, static_cast<u16>(record - 1)) & SOUND_TIE) != 0;
    if (previous_tied) {  // the previous pitch sounds on for this note's count
        write_be16(machine, ram::sound_ptr, static_cast<u16>(record + 2));
        return;
    }
    machine.sound_output = SOUND_OUTPUT_ON;
    program_timer(machine, period);
    start_period(machine, record);
}

void end_sound(Machine& machine) { write_be16(machine, ram::sound_ptr, 0); }
