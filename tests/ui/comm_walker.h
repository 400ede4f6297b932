// A walker driven through the real firmware ticks into the screens that end an infrared
// exchange: the RAM is set as the connection's end leaves it (screen state, screen_sub and
// screen_step, the screen variables, the result code, the walking loop back in charge),
// then 10 ms ticks run the sequence redraw by redraw.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <vector>

#include "device/machine.h"
#include "support/golden_frames.h"

class CommWalker : public ::testing::Test {
protected:
    std::unique_ptr<Machine> machine;
    Machine& m() { return *machine; }

    // The demo walker on a walk of our content pack (registered, its companion walking),
    // with the pictures a peer would have sent for the visit and the gifts.
    void SetUp() override;
    // A walker that no peer has registered yet: an erased EEPROM after a cold boot.
    void use_blank_walker();

    u8 get(u16 address) const;
    void set(u16 address, u8 value);
    u8 state() const;

    // The state the connection's end sets, with its screen variables from 0xF7D0 and the
    // result code; the connection ends just after a redraw.
    void end_connection_into(u8 state, u8 sub, std::initializer_list<u8> vars = {}, u8 result = 0);

    // Ticks until the next redraw has been handed out; the frame the host received.
    Frame next_redraw();
    // The frame of the n-th redraw from now.
    Frame redraw_number(int n);
    // Runs ticks for this long (buttons as m().buttons holds them).
    void run_ms(int ms);
};
