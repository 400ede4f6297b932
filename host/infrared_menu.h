// The window's Infrared menu: the link to another program over UDP, the peer's commands run
// against this walker (register, walks, gifts, events, the clock, the factory test) and a
// meeting with another walker file. Each command with a choice asks in a dialog first
// (host/peer_dialogs.h, host/walk_chooser.h). Nothing here touches the walker; choices come
// back as requests.
#pragma once

#include <optional>

#include "frontend/content_pack.h"
#include "frontend/peer_actions.h"
#include "host/link_settings.h"

struct InfraredView {
    bool busy = false;                   // a command or a meeting runs
    LinkSettings link;                   // the UDP link as it is now
    bool link_from_command_line = false;  // --ir gave it: changes hold for this run only
    const ContentPack* pack = nullptr;   // the content pack, or null when there is none
};

struct InfraredRequest {
    std::optional<PeerCommand> command;  // a command to run against the walker
    bool meet = false;                   // Meet another walker…: ask for the file
    std::optional<LinkSettings> link;    // the link as Link… left it
    bool stop = false;                   // stop what runs
};

// The menu in the menu bar, then the dialogs its items open.
void infrared_menu(const InfraredView& view, InfraredRequest& out);
void infrared_dialogs(const InfraredView& view, InfraredRequest& out);

// Lets go of the dialogs' pictures before the window's renderer goes.
void close_infrared_dialogs();
