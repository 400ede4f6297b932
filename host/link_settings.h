// The infrared link as Infrared > Link… leaves it, remembered across runs in "infrared" in the
// config folder, one line: "on 9000:127.0.0.1:9001" or "off 9000:127.0.0.1:9001". A link given
// with --ir is used instead for that run, and isn't remembered.
#pragma once

#include <string>

struct LinkSettings {
    bool open = false;
    int listen_port = 9000;
    std::string peer_host = "127.0.0.1";
    int peer_port = 9001;
};

// "9000:127.0.0.1:9001", as --ir takes it.
std::string link_text(const LinkSettings& settings);
// The settings of a --ir value (open); false, and `settings` unchanged, when it doesn't read as one.
bool link_settings_from_text(const std::string& text, LinkSettings& settings);

// The remembered settings; the defaults (closed, 9000:127.0.0.1:9001) when the file is
// missing or unreadable.
LinkSettings read_link_settings(const std::string& path);
// False when the file couldn't be written (the settings hold for this run all the same).
bool write_link_settings(const std::string& path, const LinkSettings& settings);

// The settings of the link the walker has open (the one --ir opened); closed when it has none.
struct Machine;
LinkSettings settings_of_open_link(const Machine& machine);

// "infrared" in the config folder, or "" without one.
std::string link_settings_path();
