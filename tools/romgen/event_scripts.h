// The message scripts of the seven home-screen events: 4-byte records that the event
// message screen steps through, one record per line of a section "[event K]":
//   icon=N|none sound=N|none first=WHAT second=N [companion] [item_icon] [offset] [last]
// icon: event icon 0–6; sound: sound number 0–15 played when the record is reached;
// first: a message line, or companion_name, item_name, watts or none; second: a message
// line; companion / item_icon: show those pictures; offset: add the event's random 0–2 to
// the second line; last: the final record (required on the last line and only there).
#pragma once

#include <cstdint>
#include <vector>

#include "tools/romgen/asset_text.h"

constexpr int EVENT_KINDS = 7;
// Message lines of our content pack reserved for these scripts.
constexpr long EVENT_MESSAGE_FIRST = 50;
constexpr long EVENT_MESSAGE_LAST = 65;

// Records of the scripts for event kinds 1–7, in that order.
std::vector<std::vector<std::uint8_t>> load_event_scripts(AssetFile& file);
