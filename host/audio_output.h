// The buzzer's sound device, opened without letting the audio libraries talk on standard
// error, and the window's mute and volume, applied on the way out so that the walker's own
// sound setting stays what the device says.
#pragma once

#include "device/machine.h"

constexpr int VOLUME_STEP_PERCENT = 10;

// Opens the default output (48000 Hz mono 16-bit) and starts it; stores the device in
// machine.audio_device. Without one the walker runs mute, which is said once on standard error.
void open_audio_output(Machine& machine);
void close_audio_output(Machine& machine);

// Runs the sound device only while the buzzer sounds: it pauses as the buzzer falls silent and
// closes after a few silent seconds (a paused device still wakes its thread for every buffer);
// the next tone opens it again. The square wave's phase carries on across the pauses.
void follow_buzzer(Machine& machine);

// 0–100; mute keeps the volume to come back to.
void set_output_volume(int percent);
void set_output_muted(bool muted);

// Scales 16-bit samples in place by a volume of 0–100 percent.
void scale_samples(u8* stream, int length, int percent);
