// The communication screens' sequences through the real ticks: the order of their phases,
// how many redraws each lasts, the sounds they start, the closing message that waits for its
// sound, the journal entries of the gifts, and the screens that end by themselves.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "comm_walker.h"
#include "device/address_access.h"
#include "device/ram_map.h"
#include "firmware/firmware_tick.h"

namespace {

constexpr u8 HOME = 0, PEER_VISIT = 13, COMM_ERROR = 14, COMM_ARRIVAL = 15, COMM_DEPARTURE = 16, COMM_GIFT = 17;
constexpr u16 SOUND_TABLE = 0x8CB0, SOUND_DATA = 0x8CF0;
constexpr u16 JOURNAL = 0xCF0C, JOURNAL_ENTRY = 136;

// What happened after how many redraws since the connection ended: the screen moved to
// (state, phase), or a sound started. The phase of peer_visit is its screen_step.
struct Change {
    int redraw;
    u8 state;
    u8 phase;
    bool operator==(const Change&) const = default;
};
struct SoundStart {
    int redraw;
    int sound;
    bool operator==(const SoundStart&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Change& c) {
    return out << "{" << c.redraw << ", " << int(c.state) << ", " << int(c.phase) << "}";
}
std::ostream& operator<<(std::ostream& out, const SoundStart& s) { return out << "{" << s.redraw << ", " << s.sound << "}"; }

class CommSequences : public CommWalker {
protected:
    void SetUp() override {
        CommWalker::SetUp();
        install_named_sounds();
    }

    // Sound n becomes one note of code n lasting `length` duration units (about 21 ms each
    // at the start tempo) and the end record, so the sound buffer names the sound that plays.
    void install_named_sounds(u8 length = 10) {
        for (int n = 0; n < 16; ++n) set_sound_length(n, length);
    }
    void set_sound_length(int n, u8 length) {
        u16 entry = static_cast<u16>(SOUND_TABLE + 4 * n);
        u16 offset = static_cast<u16>(4 * n);
        const u8 records[4] = {length, static_cast<u8>(n), 0, 0x7F};
        for (int i = 0; i < 4; ++i) m().eeprom[SOUND_DATA + offset + i] = records[i];
        m().eeprom[entry] = static_cast<u8>(offset);
        m().eeprom[entry + 1] = static_cast<u8>(offset >> 8);
        m().eeprom[entry + 2] = 4;
        m().eeprom[entry + 3] = static_cast<u8>(length + n + 0x7F);
    }

    u8 phase() const { return state() == PEER_VISIT ? get(ram::screen_step) : get(ram::screen_sub); }
    int playing_sound() const { return read_be16(*machine, ram::sound_ptr) == 0 ? -1 : get(ram::sound_buffer + 1); }

    // Runs the screen until it is home with no sound playing (or `max_redraws` passed),
    // writing down every change of screen and every sound started. With `pressing`, the
    // buttons are pressed one after another, 50 ms every 200 ms, until the screen is home.
    void run_sequence(int max_redraws = 80, bool pressing = false) {
        constexpr u8 BUTTONS[] = {HOST_BUTTON_CENTRE, HOST_BUTTON_LEFT, HOST_BUTTON_RIGHT};
        changes.clear();
        sounds.clear();
        int redraws = 0;
        u8 frame_count = get(ram::frame_count);
        Change last{0, state(), phase()};
        changes.push_back(last);
        int last_sound = -1;
        for (int tick = 0; tick < 100 * max_redraws; ++tick) {
            m().buttons = pressing && state() != HOME && tick % 20 < 5 ? BUTTONS[tick / 20 % 3] : 0;
            firmware_tick(m(), 10);
            redraws += static_cast<u8>(get(ram::frame_count) - frame_count);
            frame_count = get(ram::frame_count);
            if (state() != last.state || phase() != last.phase) {
                last = {redraws, state(), phase()};
                changes.push_back(last);
            }
            int sound = playing_sound();
            if (sound != -1 && sound != last_sound) sounds.push_back({redraws, sound});
            last_sound = sound;
            if (state() == HOME && sound == -1) break;
            if (redraws >= max_redraws) break;
        }
    }

    std::vector<Change> changes;
    std::vector<SoundStart> sounds;
};

// The sequences take no notice of the buttons.
TEST_F(CommSequences, EachSequenceRunsItsPhasesForTheirRedrawsWithTheirSoundsThenGoesHome) {
    const struct Case {
        std::string name;
        u8 state, sub;
        std::vector<u8> vars;
        std::vector<Change> changes;
        std::vector<SoundStart> sounds;
    } cases[] = {
        {"arrival", COMM_ARRIVAL, 0, {},
         {{0, 15, 0}, {5, 15, 1}, {6, 15, 2}, {15, 15, 3}, {24, HOME, 0}},
         {{6, 0}, {15, 6}}},
        {"departure at a walk's end", COMM_DEPARTURE, 5, {},
         {{0, 16, 5}, {0, 16, 2}, {9, 16, 1}, {10, 16, 0}, {19, 16, 3}, {28, HOME, 0}},
         {{0, 0}, {19, 6}}},
        {"departure of a cleared walker", COMM_DEPARTURE, 6, {},
         {{0, 16, 6}, {0, 16, 7}, {9, HOME, 0}},
         {{0, 6}}},
        {"gift of a stamp", COMM_GIFT, 0, {5},
         {{0, 17, 0}, {5, 17, 4}, {8, 17, 1}, {9, 17, 3}, {18, HOME, 0}},
         {{5, 0}, {9, 6}}},
        {"visit", PEER_VISIT, 0, {0, 46, 3, 0},
         {{0, 13, 0}, {8, 13, 1}, {16, 13, 2}, {24, 13, 3}, {32, 13, 4}, {40, HOME, 0}},
         {{16, 9}, {32, 6}}},
    };
    for (const Case& c : cases) {
        for (bool pressing : {false, true}) {
            SCOPED_TRACE(c.name + (pressing ? ", buttons pressed all along" : ""));
            SetUp();
            end_connection_into(c.state, c.sub);
            for (size_t i = 0; i < c.vars.size(); ++i) set(static_cast<u16>(ram::screen_vars + i), c.vars[i]);
            run_sequence(80, pressing);
            EXPECT_EQ(changes, c.changes);
            EXPECT_EQ(sounds, c.sounds);
            EXPECT_EQ(get(ram::screen_vars), 32) << "the companion back at x = 32 at home";
        }
    }
}

// However long the sound of the closing message lasts, the message waits for its end.
TEST_F(CommSequences, ClosingMessageStaysUpWhileItsSoundPlays) {
    const struct {
        std::string name;
        u8 state, sub, kind;
        int closing_phase;
    } cases[] = {
        {"arrival", COMM_ARRIVAL, 0, 0, 3},
        {"departure", COMM_DEPARTURE, 6, 0, 7},
        {"gift", COMM_GIFT, 0, 4, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        set_sound_length(6, 240);  // about five seconds: twenty redraws
        end_connection_into(c.state, c.sub, {c.kind});
        run_sequence();
        ASSERT_EQ(sounds.size(), c.state == COMM_DEPARTURE ? 1u : 2u);
        const SoundStart& chime = sounds.back();
        ASSERT_EQ(chime.sound, 6);
        const Change& home = changes.back();
        ASSERT_EQ(home.state, HOME);
        const Change& closing = changes[changes.size() - 2];
        EXPECT_EQ(closing.phase, c.closing_phase);
        EXPECT_GE(home.redraw - chime.redraw, 19) << "home only after the sound";
        EXPECT_LE(home.redraw - chime.redraw, 22) << "and straight after it";
    }
}

TEST_F(CommSequences, ResultMessageOfARegisteredWalkerWaitsForAnyButton) {
    for (u8 button : {HOST_BUTTON_CENTRE, HOST_BUTTON_LEFT, HOST_BUTTON_RIGHT}) {
        SetUp();
        end_connection_into(COMM_ERROR, 0, {}, 3);
        run_sequence(20);
        EXPECT_EQ(state(), COMM_ERROR) << "twenty redraws later";
        EXPECT_TRUE(sounds.empty());
        m().buttons = button;
        run_ms(100);
        m().buttons = 0;
        EXPECT_EQ(state(), HOME) << "button " << int(button);
        EXPECT_EQ(playing_sound(), 0);
    }
}

TEST_F(CommSequences, UnregisteredWalkerIgnoresButtonsAndGoesHomeAfterNineRedraws) {
    use_blank_walker();
    install_named_sounds();
    ASSERT_FALSE(ram_bit(m(), ram::activity_flags, ACTIVITY_REGISTERED));
    end_connection_into(COMM_ERROR, 0, {}, 1);
    m().buttons = HOST_BUTTON_CENTRE;  // held through the whole screen, pressed at its start
    run_sequence();
    m().buttons = 0;
    std::vector<Change> expected = {{0, COMM_ERROR, 0}, {9, HOME, 0}};
    EXPECT_EQ(changes, expected);
    EXPECT_TRUE(sounds.empty());
}

TEST_F(CommSequences, SpecialGiftAndSpecialCreatureAreJournaledWhenTheGiftScreenEnds) {
    constexpr u16 SPECIAL_GIFT_ID = 0x012C;  // as the fixture stores the gift
    const struct {
        u8 kind;
        u8 journal_kind;  // 0: no entry
    } cases[] = {{0, 29}, {2, 28}, {1, 0}, {3, 0}, {4, 0}, {7, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE("gift kind " + std::to_string(c.kind));
        SetUp();
        u8 next = get(ram::journal_next);
        u16 entry = static_cast<u16>(JOURNAL + JOURNAL_ENTRY * next);
        auto entry_be16 = [&](u16 offset) { return static_cast<u16>(m().eeprom[entry + offset] << 8 | m().eeprom[entry + offset + 1]); };
        m().eeprom[entry + 132] = 0;
        end_connection_into(COMM_GIFT, 0, {c.kind});
        run_sequence();
        ASSERT_EQ(state(), HOME);
        EXPECT_EQ(m().eeprom[entry + 132], c.journal_kind);
        EXPECT_EQ(get(ram::journal_next), c.journal_kind == 0 ? next : (next + 1) % 23);
        if (c.kind == 2) {
            EXPECT_EQ(entry_be16(14), SPECIAL_GIFT_ID) << "the gift's id is the entry's value";
        } else if (c.kind == 0) {
            u16 special = static_cast<u16>(m().eeprom[0xBA44] << 8 | m().eeprom[0xBA45]);
            EXPECT_EQ(entry_be16(12), special) << "the entry names the special creature";
            EXPECT_EQ(entry_be16(14), special);
        }
    }
}

// The better the two walks together, the more drops of the present hang from the top edge
// at the end of the visit's third step; at kind 48 a single one in the middle.
TEST_F(CommSequences, VisitShowsOneDropRowPerPresentKind) {
    const struct {
        u8 kind;
        std::vector<int> drops_x;
    } cases[] = {
        {44, {28, 36, 44, 52, 60}}, {45, {28, 36, 44, 52}}, {46, {36, 44, 52}}, {47, {36, 44}}, {48, {44}}, {49, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("kind " + std::to_string(c.kind));
        SetUp();
        end_connection_into(PEER_VISIT, 0, {0, c.kind, 2, 0});
        Frame frame = redraw_number(24);  // the last redraw of step 2
        ASSERT_EQ(get(ram::screen_step), 3);
        auto inked = [&frame](int x) {
            for (int row = 0; row < 8; ++row)
                for (int column = x; column < x + 8; ++column)
                    if (frame[row * FRAME_WIDTH + column] != 0) return true;
            return false;
        };
        std::vector<int> drops_x;  // the drops' places are 8 apart from x = 4
        for (int x = 4; x < FRAME_WIDTH - 4; x += 8)
            if (inked(x)) drops_x.push_back(x);
        EXPECT_EQ(drops_x, c.drops_x);
        EXPECT_FALSE(inked(0) || inked(FRAME_WIDTH - 8)) << "nothing at the corners";
    }
}

}  // namespace
