/*
 * Carries out infrared requests on the walker while the window's loop keeps calling in. A request
 * enters through apply, which changes the link or starts a peer command (run_) or a meeting
 * (meeting_); both starts go through drop_running, so at most one of the two is set. run_walker
 * then advances the walker together with whichever is set, and take_outcome, called after it,
 * hands over the closing line and frees it. The link settings and the content pack outlive the
 * single runs.
 */
#include "host/infrared_actions.h"

#include <algorithm>
#include <random>

#include "firmware/firmware_tick.h"
#include "host/datagram_watch.h"
#include "host/file_dialog.h"
#include "host/ir_link.h"
#include "host/local_clock.h"
#include "host/pack_folder.h"

namespace {

constexpr u32 STEP_MS = 10;

// Each run asks with its own random id, as a peer does.
ConnectionId random_id() {
    std::random_device source;
    ConnectionId id{};
    for (u8& byte : id) byte = static_cast<u8>(source());
    return id;
}

}  // namespace

std::string InfraredActions::open_link_at_start() {
    // A link that is already open wins: the remembered settings are neither read nor overwritten.
    if (walker_.ir_enabled) {
        link_from_command_line_ = true;
        link_ = settings_of_open_link(walker_);
        return "";
    }
    link_ = read_link_settings(link_settings_path());
    std::string error;
    if (!link_.open || start_ir_link(walker_, link_text(link_), error)) return "";
    // Only the copy in memory is marked closed; the settings file still says open, so the next
    // start tries again.
    link_.open = false;
    return "The infrared link stays off: " + error;
}

std::string InfraredActions::set_link(const LinkSettings& settings) {
    drop_running();  // a run has set the link's slots aside
    stop_datagram_watch();  // it waits on the socket about to go
    std::string error;
    LinkSettings applied = settings;
    if (!settings.open) close_ir_link(walker_);
    else if (!start_ir_link(walker_, link_text(settings), error)) applied.open = false;
    if (walker_.ir_enabled) start_datagram_watch(walker_.ir_socket);
    // link_ keeps what really happened, the file what was asked for: a link that failed to open
    // shows as closed now but is tried again at the next start.
    link_ = applied;
    write_link_settings(link_settings_path(), settings);
    if (!error.empty()) return "The infrared link is off: " + error;
    return settings.open ? "Infrared link open: listening on UDP port " + std::to_string(settings.listen_port) + ", peer " +
                               settings.peer_host + ":" + std::to_string(settings.peer_port)
                         : "Infrared link closed";
}

InfraredView InfraredActions::view() {
    InfraredView view;
    view.busy = busy();
    view.link = link_;
    view.link_from_command_line = link_from_command_line_;
    std::string error;
    // The first view therefore loads the pack. The reason for a failure is dropped here, and the
    // view carries a null pack instead.
    view.pack = pack(error);
    return view;
}

// One request does one thing, the first that is set in this order. A cancelled file dialog returns
// before start_meeting, so what is running goes on.
std::string InfraredActions::apply(const InfraredRequest& request) {
    if (request.stop) return stop();
    if (request.link) return set_link(*request.link);
    if (request.command) return start(*request.command);
    if (!request.meet) return "";
    std::optional<std::string> chosen = ask_for_file("Meet another walker: choose its EEPROM file",
                                                     {{"Stepwalker EEPROM (*.bin;*.sav;*.eep)", "*.bin;*.sav;*.eep"},
                                                      {"All files", "*.*"}},
                                                     FileChoice::existing_file);
    return chosen ? start_meeting(*chosen) : "";
}

const ContentPack* InfraredActions::pack(std::string& error) {
    // Tried once: success sets pack_ and failure leaves text in pack_error_, and either one skips
    // this block from then on. A pack added later is not noticed until the program starts again.
    // Once loaded, pack_ is not replaced, so the pointer returned stays good as long as this
    // object.
    if (pack_ == nullptr && pack_error_.empty()) {
        auto loaded = std::make_unique<ContentPack>();
        const std::string folder = find_pack_folder();
        if (folder.empty()) pack_error_ = "No content pack found beside the program or in share/stepwalker";
        else if (!load_content_pack(folder, *loaded, pack_error_)) pack_error_ = "The content pack can't be read: " + pack_error_;
        else pack_ = std::move(loaded);
    }
    error = pack_error_;
    return pack_.get();
}

std::string InfraredActions::start(PeerCommand command) {
    std::string error;
    const ContentPack* content = pack(error);
    if (content == nullptr) return error;
    // Dropped only after the pack is known to be there, so a command that can't start leaves the
    // current run alone.
    const std::string dropped = drop_running();
    // A clock set and a walk start carry this computer's clock, as stepwalker-peer's do.
    if (command.kind == PeerCommandKind::sync_clock || command.kind == PeerCommandKind::send_walk)
        command.clock_seconds = walker_clock_now();
    run_ = std::make_unique<PeerActionRun>(walker_, std::move(command), *content, random_id());
    return dropped;
}

std::string InfraredActions::start_meeting(const std::string& path) {
    std::string error;
    const ContentPack* content = pack(error);  // for the pals' names; a meeting needs no pack
    // The old run ends before the new file is opened; if that fails, the error is returned in
    // place of the line about the drop.
    const std::string dropped = drop_running();
    meeting_ = MeetingWithFile::open(walker_, path, content ? &content->library : nullptr, error);
    if (meeting_ == nullptr) return error;
    return dropped;
}

void InfraredActions::run_walker(RealTimeClock& clock, double elapsed_ms) {
    if (!busy()) {
        run_real_time(clock, walker_, elapsed_ms);
        return;
    }
    // While busy, the step is taken from the clock here and paid for at the end with the ticks the
    // walker really ran, since a firmware pass can run past the time it was asked for.
    const u32 ms = real_time_step(clock, elapsed_ms);
    const u64 before = walker_.now;
    if (meeting_) {
        meeting_->run(ms);
    } else {
        // In short steps, however long the loop took: the walker gives up a connection after
        // 0.1 s of silence, and the peer answers only between two steps.
        for (u32 done = 0; done < ms; done += STEP_MS) {
            // The last step takes the remainder: 25 ms runs as 10, 10 and 5.
            firmware_tick(walker_, std::min(STEP_MS, ms - done));
            run_->after_walker_step();
        }
    }
    real_time_charge(clock, walker_.now - before);
}

std::string InfraredActions::status_line() {
    if (meeting_) return meeting_->status_line();
    if (run_) return run_->status_line();
    return "";
}

// Each outcome is given once: freeing the run makes busy() false, and run_walker goes back to
// plain real time.
std::optional<std::string> InfraredActions::take_outcome() {
    if (meeting_ && meeting_->finished()) {
        std::string line = meeting_->finish();
        meeting_.reset();
        return line;
    }
    if (run_ && run_->finished()) {
        // Copied out before the reset destroys the run that holds it.
        std::string line = run_->outcome().line;
        run_.reset();
        return line;
    }
    return std::nullopt;
}

std::string InfraredActions::stop() { return drop_running(); }

// The line is made first, as it needs the run's kind or the meeting itself. With nothing running
// it stays empty, which lets start return it as it is.
std::string InfraredActions::drop_running() {
    std::string line;
    if (run_) line = "Stopped " + command_name(run_->kind()) + ": the walker gives up the connection by itself";
    if (meeting_) line = meeting_->drop();
    run_.reset();
    meeting_.reset();
    return line;
}
