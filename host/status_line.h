// The lines of text below the walker's screen: what the walker is doing, and what the window
// is doing to it (paused, fast-forward, muted), plus the notice that the display is off.
#pragma once

#include <string>

#include "device/machine.h"

struct FrontState {
    bool paused = false;
    bool fast_forward = false;
    bool muted = false;
    int volume_percent = 100;
    bool catching_up = false;  // running the time the walker spent closed
};

// "walker.bin · 1234 steps · 56 W", or "walker.bin · Not registered: Infrared > Register this
// walker" for a walker no peer has registered (a blank one too).
std::string status_first_line(const Machine& machine, const std::string& file_name);
// "12:34 · walking · display on", then " · catching up", " · paused", " · fast-forward",
// " · muted" as they apply.
std::string status_second_line(const Machine& machine, const FrontState& front);

// What the window says about the device outside the screen, or "" when nothing: "Paused", or
// "display off — press a key" while the display is off or the walker asleep.
std::string device_notice(const Machine& machine, const FrontState& front);

// The last part of a path: "walker.bin" for "/home/me/walker.bin".
std::string file_name_of(const std::string& path);

// "Stepwalker - walker.bin", with " (walking)" or " (running)" by the motion mode. Plain
// ASCII around the name: window managers show it whatever the locale.
std::string window_title(const std::string& file_name, i32 motion_mode);
