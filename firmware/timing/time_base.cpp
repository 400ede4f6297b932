/*
 * Moves device time from one due event to the next and keeps two copies of the clock, the running
 * one in machine fields and the shown one in device RAM. advance_time sets now to the earliest due
 * event and lets quarter_event_bits move the running clock. The raised bits gather in
 * pending_events until run_clock_events applies them to RAM, which waits while events_held is
 * nonzero. A return of 1 hands over for one pass, so the caller calls again to reach its target.
 */
#include "firmware/timing/time_base.h"

#include <limits>

#include "device/address_access.h"
#include "device/ram_map.h"
#include "firmware/timing/melody_player.h"

namespace {

constexpr u16 EVENT_SECONDS_LIMIT = 3600;

// The sound timer's next event after `now`, or the largest tick while it is off.
// A period of 0 counts as 1 tick.
u64 next_sound_event(const Machine& machine) {
    if (machine.sound_enabled == 0 || machine.sound_running == 0) return std::numeric_limits<u64>::max();
    u64 period = machine.sound_period == 0 ? 1 : machine.sound_period;
    u64 last = machine.sound_last_event;
    u64 since = machine.now >= last ? machine.now - last : 0;
    // Counts the whole periods since the last event and adds one, so the result lies after now:
    // with last 1000 and period 100, now 1250 gives 1300 and now 1300 gives 1400.
    return last + period * (since / period + 1);
}

// Seconds and minutes wrap at 0x60, hours at 0x24; a wrap carries into the next unit.
bool advance_bcd_unit(u8& unit, u8 wrap_at) {
    u8 next = bcd_increment(unit);
    if (next >= wrap_at) {
        unit = 0x00;
        return true;
    }
    unit = next;
    return false;
}

// One quarter-second event: the running clock and the clock bits it raises.
u8 quarter_event_bits(Machine& machine) {
    // The phase before the step decides the bits: the event that finds 3 completes the second, and
    // the phase returns to 0.
    u8 quarter = machine.quarter_phase;
    machine.quarter_phase = static_cast<u8>((quarter + 1) & 3);
    u8 bits = CLOCK_EVENT_QUARTER;
    if (quarter & 1) bits |= CLOCK_EVENT_ODD_QUARTER;
    if (quarter == 3) {
        if (!advance_bcd_unit(machine.clock_second, 0x60)) {
            bits |= CLOCK_EVENT_SECOND;
        } else if (!advance_bcd_unit(machine.clock_minute, 0x60)) {
            bits |= CLOCK_EVENT_SECOND | CLOCK_EVENT_MINUTE;
        } else {
            bits |= CLOCK_EVENT_SECOND | CLOCK_EVENT_MINUTE | CLOCK_EVENT_HOUR;
            // The hour's own carry is dropped: 23:59:59 turns to 00:00:00 and raises the same bits
            // as another full hour.
            advance_bcd_unit(machine.clock_hour, 0x24);
        }
    }
    return bits;
}

void count_down(Machine& machine, u16 address) {
    u8 value = ram_read(machine, address);
    if (value != 0) device_write(machine, address, static_cast<u8>(value - 1));
}

}  // namespace

// Widened to 64 bits before the multiplication; in 32 bits the product would overflow from 131072
// ms on.
u64 ms_to_ticks(u32 elapsed_ms) { return static_cast<u64>(elapsed_ms) * TICKS_PER_SECOND / 1000; }

u8 to_bcd(u8 binary) { return static_cast<u8>(((binary / 10) << 4) | (binary % 10)); }

u8 bcd_increment(u8 bcd) { return (bcd & 0x0F) == 9 ? static_cast<u8>((bcd & 0xF0) + 0x10) : static_cast<u8>(bcd + 1); }

int advance_time(Machine& machine, u64 target, bool sample_wakes) {
    if (machine.events_held == 0) {
        if (machine.wake_request != 0) {
            machine.wake_request = 0;
            set_ram_bits(machine, ram::system_flags, SYSTEM_WAKE_PRESS_PENDING);
            device_write(machine, ram::centre_wake_armed, 1);
            // next_sample stands still while sampling is off, so it is set afresh here; an old
            // value could lie before now and would pull now backwards in the loop.
            if (machine.sampling_enabled == 0) machine.next_sample = machine.now + SAMPLE_PERIOD_TICKS;
            machine.sampling_enabled = 1;
            return 1;
        }
        if (machine.pending_events != 0) {  // left over from a held period
            run_clock_events(machine);
            return 1;
        }
    }

    for (;;) {
        u64 sound_event = next_sound_event(machine);
        u64 clock_or_sound = sound_event < machine.next_quarter ? sound_event : machine.next_quarter;
        u64 first = clock_or_sound;
        if (machine.sampling_enabled != 0 && machine.next_sample < clock_or_sound) first = machine.next_sample;
        if (first > target) break;

        machine.now = first;
        bool wants_pass = false;
        // Events on the same tick are handled together: sampling, quarter second, sound timer.
        if (machine.sampling_enabled != 0 && machine.next_sample <= clock_or_sound) {
            machine.next_sample += SAMPLE_PERIOD_TICKS;
            wants_pass = sample_wakes;
        }
        if (machine.next_quarter == first) {
            // The running clock moves on even for bits the mask drops. While events are held, the
            // bits are ORed together and wait for a later call.
            machine.pending_events |= quarter_event_bits(machine) & machine.event_mask;
            machine.next_quarter += QUARTER_PERIOD_TICKS;
            if (machine.pending_events != 0 && machine.events_held == 0) {
                run_clock_events(machine);
                wants_pass = true;
            }
        }
        if (sound_event == first) {
            // A held period still moves the sound timer's base, but its melody step is left out.
            machine.sound_last_event = sound_event;
            if (machine.events_held == 0) {
                melody_step(machine);
                return 1;
            }
        }
        if (wants_pass && machine.events_held == 0) return 1;
    }

    if (machine.now < target) machine.now = target;
    return 0;
}

void run_clock_events(Machine& machine) {
    u8 bits = machine.pending_events;
    machine.pending_events = 0;
    if (bits & CLOCK_EVENT_QUARTER) set_ram_bits(machine, ram::system_flags, SYSTEM_REDRAW_DUE);
    if (bits & CLOCK_EVENT_SECOND) {
        device_write(machine, ram::shown_second, machine.clock_second);
        write_be32(machine, ram::clock_seconds, read_be32(machine, ram::clock_seconds) + 1);
        u16 event_seconds = static_cast<u16>(read_be16(machine, ram::event_seconds) + 1);
        // Saturates: 3599 goes to 3600 and stays there.
        write_be16(machine, ram::event_seconds, event_seconds < EVENT_SECONDS_LIMIT ? event_seconds : EVENT_SECONDS_LIMIT);
        count_down(machine, ram::display_timeout);
        count_down(machine, ram::awake_timeout);
    }
    if (bits & CLOCK_EVENT_MINUTE) {
        device_write(machine, ram::shown_minute, machine.clock_minute);
        set_ram_bits(machine, ram::clock_change_flags, CLOCK_CHANGE_MINUTE);
    }
    if (bits & CLOCK_EVENT_HOUR) {
        device_write(machine, ram::shown_hour, machine.clock_hour);
        set_ram_bits(machine, ram::clock_change_flags, CLOCK_CHANGE_HOUR);
    }
}

void set_clock(Machine& machine, u32 seconds) {
    // The remainders drop whole days: 86399 s gives 0x23, 0x59, 0x59 and 86400 s gives midnight.
    u8 second = to_bcd(static_cast<u8>(seconds % 60));
    u8 minute = to_bcd(static_cast<u8>(seconds / 60 % 60));
    u8 hour = to_bcd(static_cast<u8>(seconds / 3600 % 24));
    device_write(machine, ram::shown_second, second);
    device_write(machine, ram::shown_minute, minute);
    device_write(machine, ram::shown_hour, hour);
    machine.clock_second = second;
    machine.clock_minute = minute;
    machine.clock_hour = hour;
    machine.quarter_phase = 0;
    // With phase 0 and a full quarter ahead, the first second is complete exactly four quarters,
    // 32768 ticks, after now.
    machine.next_quarter = machine.now + QUARTER_PERIOD_TICKS;
    machine.pending_events = 0;
    machine.event_mask = CLOCK_EVENTS_AFTER_SET;
}
