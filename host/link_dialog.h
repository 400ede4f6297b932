// Infrared > Link…: turns the UDP link to another program on or off and sets its ports and
// the peer's address, without a restart.
#pragma once

#include <optional>

#include "host/link_settings.h"

// Opens the dialog on the link as it is now.
void open_link_dialog(const LinkSettings& now);

// Lays it out when open; the settings in the frame the user applies them. With
// `from_command_line` it says that --ir gave this run's link.
std::optional<LinkSettings> link_dialog(bool from_command_line);
