/*
 * Moves link settings between their one-line text, the remembered file and the open socket. The
 * text form is the one --ir takes, so parse_ir_link_value reads both; the file puts "on" or "off"
 * before it. Reading a file falls back to the default settings.
 */
#include "host/link_settings.h"

#include <fstream>

#include "host/file_replace.h"
#include "host/ir_link.h"
#include "host/udp_socket.h"
#include "host/user_folders.h"

std::string link_text(const LinkSettings& settings) {
    return std::to_string(settings.listen_port) + ":" + settings.peer_host + ":" + std::to_string(settings.peer_port);
}

bool link_settings_from_text(const std::string& text, LinkSettings& settings) {
    // Parsed into a fresh value, so a failure part-way leaves the caller's settings alone.
    LinkSettings read;
    if (!parse_ir_link_value(text, read.listen_port, read.peer_host, read.peer_port)) return false;
    read.open = true;
    settings = read;
    return true;
}

LinkSettings read_link_settings(const std::string& path) {
    LinkSettings settings;
    std::ifstream file(path);
    std::string state, text;
    if (!(file >> state >> text) || (state != "on" && state != "off")) return settings;
    LinkSettings read;
    if (!link_settings_from_text(text, read)) return settings;
    // link_settings_from_text marks what it reads as open, so the remembered state has to be put
    // back afterwards.
    read.open = state == "on";
    return read;
}

bool write_link_settings(const std::string& path, const LinkSettings& settings) {
    if (path.empty()) return false;
    const std::string line = std::string(settings.open ? "on " : "off ") + link_text(settings) + "\n";
    return replace_file_contents(path, reinterpret_cast<const unsigned char*>(line.data()), line.size());
}

LinkSettings settings_of_open_link(const Machine& machine) {
    LinkSettings settings;
    if (!machine.ir_enabled) return settings;
    settings.open = describe_udp_link(machine.ir_socket, machine.ir_peer, machine.ir_peer_length, settings.listen_port,
                                      settings.peer_host, settings.peer_port);
    return settings;
}

std::string link_settings_path() {
    const std::string folder = config_folder();
    return folder.empty() ? "" : folder + "/infrared";
}
