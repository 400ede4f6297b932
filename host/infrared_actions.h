// What the Infrared menu's commands do to the walker on screen while the window's loop runs
// it: a peer command runs the peer library inside this program against the walker
// (frontend/peer_link.h), exactly as stepwalker-peer would, and Meet another walker… lets a
// second walker file meet it (host/walker_meeting.h). One at a time: a second one, Escape or
// the window closing drops the one running, and the walker gives up its connection by itself.
// Files are written only by the program's save path.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "device/machine.h"
#include "frontend/content_pack.h"
#include "frontend/peer_actions.h"
#include "frontend/peer_link.h"
#include "frontend/real_time.h"
#include "host/infrared_menu.h"
#include "host/link_settings.h"
#include "host/walker_meeting.h"

class InfraredActions {
public:
    explicit InfraredActions(Machine& walker) : walker_(walker) {}

    // At the start of the window: the link --ir opened, or else the one remembered from the
    // last run. Returns what to say (a remembered link that can't be opened), or "".
    std::string open_link_at_start();
    // Opens, changes or closes the link now (dropping a run first) and remembers it.
    std::string set_link(const LinkSettings& settings);

    // What the menu shows, and what it asked for carried out; returns what to say, or "".
    InfraredView view();
    std::string apply(const InfraredRequest& request);

    // The content pack the commands send, read on first use; null with the reason in `error`.
    const ContentPack* pack(std::string& error);

    // Starts a peer command (sync-clock sets this computer's local time). Returns
    // what to say when it can't start, or that a run before it was dropped; empty otherwise.
    std::string start(PeerCommand command);
    // Starts a meeting with the walker in `path`; the same for its return.
    std::string start_meeting(const std::string& path);

    bool busy() const { return run_ != nullptr || meeting_ != nullptr; }
    // Runs the walker for `elapsed_ms` of real time (frontend/real_time.h), and the peer or the
    // other walker with it while one is busy.
    void run_walker(RealTimeClock& clock, double elapsed_ms);
    // While busy: "Choose Connect on the walker (57 s left)", "Talking to the walker: …".
    std::string status_line();
    // After run_walker: the one-line outcome of a command or meeting that has just finished.
    std::optional<std::string> take_outcome();
    // Drops what is running; the line says so (empty when nothing ran).
    std::string stop();

private:
    std::string drop_running();

    Machine& walker_;
    LinkSettings link_;
    bool link_from_command_line_ = false;
    std::unique_ptr<ContentPack> pack_;
    std::string pack_error_;
    std::unique_ptr<PeerActionRun> run_;
    std::unique_ptr<MeetingWithFile> meeting_;
};
