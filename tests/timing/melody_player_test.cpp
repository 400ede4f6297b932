// The melody player: records, ties, gaps, the early switch-off, the tone the host hears,
// play_sound's checks, and whole sounds through the sound loop.
#include <gtest/gtest.h>

#include <vector>

#include "device/address_access.h"
#include "device/ram_map.h"
#include "firmware/timing/cold_boot.h"
#include "firmware/firmware_tick.h"
#include "firmware/timing/melody_player.h"
#include "firmware/ui/screen_sounds.h"
#include "timing_rig.h"

namespace {

// Periods of the rig's table: code c has period 32 + c ticks.
constexpr u8 NOTE_A = 0x20;  // period 64: 512 Hz
constexpr u8 NOTE_B = 0x00;  // period 32: 1024 Hz

// Keeps the rig alive together with the machine: m() returns a reference into the rig, which stays
// valid when a Player is returned by value but ends with it.
struct Player {
    std::unique_ptr<TimingRig> rig;
    Machine& m() { return rig->m(); }
};

// A machine ready to play `records` from the sound buffer at sound level `level`.
Player player(const std::vector<u8>& records, u8 level = 2, u8 tempo = 120) {
    Player p{make_timing_rig()};
    Machine& m = p.m();
    record_tones(m);
    for (std::size_t i = 0; i < records.size(); ++i) device_write(m, static_cast<u16>(ram::sound_buffer + i), records[i]);
    // melody_step reads from this pointer and takes 0 as no sound, so it must be set before the
    // first step.
    write_be16(m, ram::sound_ptr, ram::sound_buffer);
    device_write(m, ram::sound_level, level);
    device_write(m, ram::tempo, tempo);
    // Set by hand because these tests call melody_step directly and do not pass through the sound
    // loop. The output starts off, so that finding it on later is the work of a note.
    m.sound_enabled = m.sound_running = 1;
    m.sound_output = SOUND_OUTPUT_OFF;
    return p;
}

u16 note_periods(const Machine& m) { return read_be16(m, ram::note_periods); }
u16 gap_periods(const Machine& m) { return read_be16(m, ram::gap_periods); }
u16 sound_ptr(const Machine& m) { return read_be16(m, ram::sound_ptr); }

// Periods of an untied note of duration byte b at tempo t and period P.
u16 untied_count(u8 b, u8 t, u8 period) { return static_cast<u16>((b * 81920u / t - 320) / period); }

TEST(MelodyStep, EndRecordAloneStopsWithoutATone) {
    Player p = player({0x00, SOUND_CODE_END});
    melody_step(p.m());
    EXPECT_EQ(sound_ptr(p.m()), 0);
    EXPECT_TRUE(recorded_tones(p.m()).empty());
}

TEST(MelodyStep, UntiedNoteStartsItsPitchAndCountsLessTheGap) {
    Player p = player({16, NOTE_A, 0x00, SOUND_CODE_END});
    Machine& m = p.m();
    // A time other than 0 shows that sound_last_event was taken from the clock.
    m.now = 5000;
    melody_step(m);
    EXPECT_EQ(note_periods(m), untied_count(16, 120, 64));
    EXPECT_EQ(gap_periods(m), 1);
    EXPECT_EQ(m.sound_output, SOUND_OUTPUT_ON);
    EXPECT_EQ(m.sound_period, 64);
    // Both duties are half the period of 64, which is how sound level 2 sounds.
    EXPECT_EQ(m.sound_duty_a, 32);
    EXPECT_EQ(m.sound_duty_b, 32);
    EXPECT_EQ(m.sound_last_event, 5000u);
    // A record is two bytes, and the pointer moves past it as soon as the note starts, so during a
    // note it already shows the next record.
    EXPECT_EQ(sound_ptr(m), ram::sound_buffer + 2);
    ASSERT_EQ(recorded_tones(m).size(), 1u);
    EXPECT_EQ(recorded_tones(m)[0].frequency, 512u);
    EXPECT_EQ(recorded_tones(m)[0].level, 2);
}

TEST(MelodyStep, SoundLevelSetsTheDutiesAndTheLevelHeard) {
    struct Case {
        u8 level;
        u16 duty_a, duty_b;
        u32 frequency;
        u8 heard;
    };
    // A duty equal to the period makes no sound. Level 2 has both duties at 32 of 64, level 1
    // raises one to 64, and level 0 raises both, so the host gets frequency 0 although the period
    // is still 64.
    for (Case c : {Case{2, 32, 32, 512, 2}, Case{1, 32, 64, 512, 1}, Case{0, 64, 64, 0, 0}}) {
        Player p = player({16, NOTE_A, 0x00, SOUND_CODE_END}, c.level);
        melody_step(p.m());
        EXPECT_EQ(p.m().sound_period, 64);
        EXPECT_EQ(p.m().sound_duty_a, c.duty_a);
        EXPECT_EQ(p.m().sound_duty_b, c.duty_b);
        EXPECT_EQ(p.m().tone_sent_frequency, c.frequency);
        EXPECT_EQ(p.m().tone_sent_level, c.heard);
        // For level 0 this looks at the whole history, not just the last call, so a brief tone
        // before the silence would fail too.
        for (ToneCall call : recorded_tones(p.m())) EXPECT_TRUE(c.level != 0 || (call.frequency == 0 && call.level == 0));
    }
}

TEST(MelodyStep, UntiedNoteIsFollowedByOneGapPeriod) {
    Player p = player({16, NOTE_A, 16, NOTE_B, 0x00, SOUND_CODE_END});
    Machine& m = p.m();
    melody_step(m);
    // Writing the count directly replaces the 164 steps it would take to get from 165 to 1.
    write_be16(m, ram::note_periods, 1);  // the last period of the note
    m.now = 9000;
    melody_step(m);
    // The gap is one period of 0x140 = 320 ticks, the same 320 that untied_count takes off, so
    // note and gap together fill the written duration. Duty equal to period keeps it silent.
    EXPECT_EQ(m.sound_period, 0x140);
    EXPECT_EQ(m.sound_duty_a, 0x140);
    EXPECT_EQ(m.sound_last_event, 9000u);
    EXPECT_EQ(gap_periods(m), 0);
    EXPECT_EQ(m.tone_sent_frequency, 0u);
    EXPECT_EQ(sound_ptr(m), ram::sound_buffer + 2) << "the next note waits for the gap";
    melody_step(m);
    EXPECT_EQ(m.sound_period, 32);
    EXPECT_EQ(m.tone_sent_frequency, 1024u);
}

TEST(MelodyStep, TiedNoteRunsIntoTheNextWithoutAGap) {
    Player p = player({16, static_cast<u8>(NOTE_A | SOUND_TIE), 8, NOTE_B, 0x00, SOUND_CODE_END});
    Machine& m = p.m();
    melody_step(m);
    // A tied note keeps its full length: 10,922 / 64 = 170 periods, against 165 for the same note
    // untied.
    EXPECT_EQ(note_periods(m), 16 * 81920u / 120 / 64);
    EXPECT_EQ(gap_periods(m), 0);
    write_be16(m, ram::note_periods, 1);
    std::size_t calls = recorded_tones(m).size();
    melody_step(m);
    EXPECT_EQ(m.sound_period, 64) << "the tied pitch sounds on";
    // 8 × 81,920 / 120 = 5461, less 320 = 5141, and / 32 = 160. The count uses the new note's
    // period of 32 even though the period being played is still 64.
    EXPECT_EQ(note_periods(m), untied_count(8, 120, 32)) << "counted in the new note's own period";
    EXPECT_EQ(gap_periods(m), 1);
    EXPECT_EQ(sound_ptr(m), ram::sound_buffer + 4);
    // The pitch did not change, so the host must not be told anything new.
    EXPECT_EQ(recorded_tones(m).size(), calls);
}

TEST(MelodyStep, OutputGoesOffOnePeriodBeforeAnEndRecord) {
    Player p = player({16, NOTE_A, 0x00, SOUND_CODE_END});
    Machine& m = p.m();
    melody_step(m);
    // Three periods left allow one ordinary step, 3 to 2, before the step that looks ahead to the
    // end record and switches the output off.
    write_be16(m, ram::note_periods, 3);
    melody_step(m);
    EXPECT_EQ(m.sound_output, SOUND_OUTPUT_ON);
    melody_step(m);  // 2 → 1 with the end record next
    EXPECT_EQ(m.sound_output, SOUND_OUTPUT_OFF);
    EXPECT_EQ(recorded_tones(m).back().frequency, 0u);
    EXPECT_EQ(sound_ptr(m), ram::sound_buffer + 2);
    melody_step(m);  // 1 → 0: the gap
    melody_step(m);  // the end record
    EXPECT_EQ(sound_ptr(m), 0);
}

TEST(MelodyStep, TempoRecordThenEndPlaysTheEndAsANote) {
    Player p = player({60, SOUND_CODE_TEMPO, 16, SOUND_CODE_END, 0x00, SOUND_CODE_END});
    Machine& m = p.m();
    // One step consumes both records: the tempo record sets 60, and the record after it is taken
    // as a note without a check for the end code. Its length is 1,310,720 / 60 = 21,845, less 320
    // = 21,525, and / 96 = 224 periods.
    melody_step(m);
    EXPECT_EQ(ram_read(m, ram::tempo), 60);
    EXPECT_EQ(m.sound_period, 0x60) << "period table entry of code 0x7F";
    EXPECT_EQ(note_periods(m), untied_count(16, 60, 0x60));
    EXPECT_EQ(sound_ptr(m), ram::sound_buffer + 4) << "playing goes on after it";
}

TEST(MelodyStep, RestartRecordGoesBackToTheBufferStart) {
    Player p = player({16, NOTE_A, 0x00, SOUND_CODE_RESTART});
    Machine& m = p.m();
    // Starting at the second record makes the jump back visible. The pointer ends at the buffer
    // start and not two bytes on, so the first note is loaded by a later step.
    write_be16(m, ram::sound_ptr, ram::sound_buffer + 2);
    melody_step(m);
    EXPECT_EQ(sound_ptr(m), ram::sound_buffer);
}

TEST(MelodyStep, RestCountsPeriodsOfOneTickInSilence) {
    Player p = player({16, SOUND_CODE_REST, 0x00, SOUND_CODE_END});
    Machine& m = p.m();
    melody_step(m);
    // A rest divides by 1 and loses nothing for a gap, so its count is the plain 10,922 ticks.
    EXPECT_EQ(note_periods(m), 16 * 81920u / 120 / 1);
    EXPECT_EQ(m.sound_period, 0);
    EXPECT_EQ(m.tone_sent_frequency, 0u);
    EXPECT_EQ(sound_ptr(m), ram::sound_buffer + 2);
}

TEST(MelodyStep, ZeroDivisorsEndTheSound) {
    struct Case {
        const char* name;
        u8 tempo;
        u8 code;
        u16 zero_table_entry;  // 0 for none
    };
    for (Case c : {Case{"tempo 0", 0, NOTE_A, 0}, Case{"note period 0", 120, NOTE_A, NOTE_PERIOD_TABLE + NOTE_A},
                   Case{"rest divisor 0", 120, SOUND_CODE_REST, NOTE_PERIOD_TABLE + SOUND_CODE_REST}}) {
        Player p = player({16, c.code, 0x00, SOUND_CODE_END}, 2, c.tempo);
        // The period table lives in ROM, so the rig has to patch the entry. Dividing by it would
        // be a division by zero, and the step must end the sound before that.
        if (c.zero_table_entry != 0) p.rig->set_rom(c.zero_table_entry, 0);
        melody_step(p.m());
        EXPECT_EQ(sound_ptr(p.m()), 0) << c.name;
        EXPECT_TRUE(recorded_tones(p.m()).empty()) << c.name;
    }
}

TEST(MelodyStep, RecordsOutsideRamAndRomReadAsTheEnd) {
    Player p = player({});
    write_be16(p.m(), ram::sound_ptr, 0x4000);
    melody_step(p.m());
    EXPECT_EQ(sound_ptr(p.m()), 0);
}

TEST(RestoreTone, TellsTheHostAtOnceEvenWhenSilent) {
    struct Case {
        u8 enabled, output;
        u16 period, duty_a, duty_b;
        u32 frequency;
        u8 level;
    };
    // The level is the number of duties shorter than the period: 16 and 16 of 32 give 2, 32 and 64
    // of 64 give 1, two of 64 give 0. Output 0x80, a disabled timer and period 0 are silent
    // whatever the duties are.
    for (Case c : {Case{1, 0x83, 32, 16, 16, 1024, 2}, Case{1, 0x83, 64, 32, 64, 512, 1}, Case{1, 0x83, 64, 64, 64, 0, 0},
                   Case{1, 0x80, 32, 16, 16, 0, 0}, Case{0, 0x83, 32, 16, 16, 0, 0}, Case{1, 0x83, 0, 16, 16, 0, 0}}) {
        auto rig = make_timing_rig();
        Machine& m = rig->m();
        record_tones(m);
        m.sound_enabled = c.enabled;
        m.sound_output = c.output;
        m.sound_period = c.period;
        m.sound_duty_a = c.duty_a;
        m.sound_duty_b = c.duty_b;
        restore_tone_from_sound_timer(m);
        // Exactly one call is required in the silent cases too, since the host may still be
        // holding a tone from before the restore.
        ASSERT_EQ(recorded_tones(m).size(), 1u);
        EXPECT_EQ(recorded_tones(m)[0].frequency, c.frequency);
        EXPECT_EQ(recorded_tones(m)[0].level, c.level);
        EXPECT_EQ(m.tone_sent_frequency, c.frequency);
        EXPECT_EQ(m.tone_sent_level, c.level);
    }
}

// Puts a sound table entry and its records into the EEPROM.
void store_sound(Machine& m, u8 n, u16 offset, const std::vector<u8>& records, int checksum_delta = 0, int length = -1) {
    u8 sum = 0;
    // The sum covers an even number of bytes, as whole records: for 5 bytes, 5 & ~1 is 4 and the
    // last byte is left out.
    for (std::size_t i = 0; i + 1 < records.size() + 1 && i < (records.size() & ~std::size_t{1}); ++i) sum = static_cast<u8>(sum + records[i]);
    u16 entry = static_cast<u16>(SOUND_TABLE + 4 * n);
    // A table entry is four bytes: the offset into the sound data with its low byte first, the
    // length, and the checksum.
    m.eeprom[entry] = static_cast<u8>(offset);
    m.eeprom[entry + 1] = static_cast<u8>(offset >> 8);
    // A negative length stands for the real size. Passing another value, such as 193, stores a
    // length that does not match the records.
    m.eeprom[entry + 2] = static_cast<u8>(length < 0 ? records.size() : length);
    m.eeprom[entry + 3] = static_cast<u8>(sum + checksum_delta);
    for (std::size_t i = 0; i < records.size(); ++i) m.eeprom[static_cast<u16>(SOUND_DATA + offset + i)] = records[i];
}

TEST(PlaySound, LoadsAValidSound) {
    auto rig = make_timing_rig();
    Machine& m = rig->m();
    device_write(m, ram::sound_level, 2);
    // Leftover counts from an earlier sound. Loading must clear them, or the first note would wait
    // for them to run out.
    write_be16(m, ram::note_periods, 7);
    write_be16(m, ram::gap_periods, 1);
    // Entry 3 and offset 0x20 are both other than 0, so ignoring either one would load the wrong
    // bytes.
    store_sound(m, 3, 0x20, {16, NOTE_A, 8, NOTE_B, 0x00, SOUND_CODE_END});
    play_sound(m, 3);
    EXPECT_EQ(sound_ptr(m), ram::sound_buffer);
    EXPECT_EQ(ram_read(m, ram::sound_buffer + 2), 8);
    EXPECT_EQ(note_periods(m), 0);
    EXPECT_EQ(gap_periods(m), 0);
}

TEST(PlaySound, RefusesOrStopsBadSounds) {
    struct Case {
        const char* name;
        u8 level;
        std::vector<u8> records;
        int checksum_delta;
        int length;
        u16 pointer_after;  // 0x1234: unchanged
    };
    // There are two kinds of refusal. Level 0 and a length above 192 leave the pointer as it was,
    // so a running sound would go on, while a wrong checksum or a missing end marker sets it to 0
    // and stops it.
    const Case cases[] = {
        {"sound level 0", 0, {16, NOTE_A, 0, SOUND_CODE_END}, 0, -1, 0x1234},
        {"longer than 192", 2, {16, NOTE_A, 0, SOUND_CODE_END}, 0, 193, 0x1234},
        {"wrong checksum", 2, {16, NOTE_A, 0, SOUND_CODE_END}, 1, -1, 0},
        {"no end marker", 2, {16, NOTE_A, 0, 0x41}, 0, -1, 0},
        {"restart counts as an end marker", 2, {16, NOTE_A, 0, SOUND_CODE_RESTART}, 0, -1, ram::sound_buffer},
        {"an odd length ignores the last byte", 2, {16, NOTE_A, 0, SOUND_CODE_END, 9}, 0, -1, ram::sound_buffer},
    };
    for (const Case& c : cases) {
        auto rig = make_timing_rig();
        Machine& m = rig->m();
        device_write(m, ram::sound_level, c.level);
        write_be16(m, ram::sound_ptr, 0x1234);
        store_sound(m, 0, 0, c.records, c.checksum_delta, c.length);
        play_sound(m, 0);
        EXPECT_EQ(sound_ptr(m), c.pointer_after) << c.name;
    }
}

TEST(SoundLoop, PlaysASoundToItsEndAndReturnsToWalking) {
    auto rig = make_timing_rig();
    Machine& m = rig->m();
    cold_boot(m);
    // Recording starts after the boot, so the full list compared at the end holds this sound's
    // tones alone.
    record_tones(m);
    firmware_tick(m, 100);
    store_sound(m, 0, 0, {32, NOTE_A, 32, NOTE_B, 0x00, SOUND_CODE_END});
    play_sound(m, 0);
    // The screens start sounds inside a pass, after its motion sample; the next pass stores
    // its sample in the sound buffer's bytes, so here it must land past the six record bytes.
    device_write(m, ram::sample_index, 10);
    firmware_tick(m, 100);  // the next walking pass enters the sound loop
    EXPECT_EQ(read_be16(m, ram::main_mode), MODE_SOUND);
    EXPECT_EQ(read_be16(m, ram::previous_mode), MODE_WALKING);
    u64 started = m.now;
    // Two notes of 32 × 81920 / 120 ticks (about 0.67 s) each, the gaps included.
    while (read_be16(m, ram::main_mode) == MODE_SOUND && m.now < started + 5 * 32768) firmware_tick(m, 10);
    // Two notes come to about 43,691 ticks. The tolerance of 3300 is about 0.1 s, which takes in
    // the 10 ms steps (328 ticks) and the passes that enter and leave the loop.
    EXPECT_NEAR(static_cast<double>(m.now - started), 2.0 * 32 * 81920 / 120, 3300);
    EXPECT_EQ(read_be16(m, ram::main_mode), MODE_WALKING);
    EXPECT_EQ(m.sound_enabled, 0);
    EXPECT_EQ(m.sound_running, 0);
    // The tick that ends the sound may still run a walking pass, which moves the index on to 1.
    EXPECT_LE(ram_read(m, ram::sample_index), 1) << "reset to 0 when the sound ended";
    std::vector<u32> heard;
    for (ToneCall c : recorded_tones(m)) heard.push_back(c.frequency);
    // The 0 in the middle is the gap after the first note. The last 0 comes from the early
    // switch-off, and the gap after the second note adds no further entry because the host already
    // has silence.
    EXPECT_EQ(heard, (std::vector<u32>{512, 0, 1024, 0}));
    EXPECT_EQ(m.tone_sent_frequency, 0u);
}

}  // namespace
