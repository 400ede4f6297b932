/*
 * Carries a second walker through a meeting, from its file and back to it. open() refuses
 * unsuitable paths, loads and boots the other machine, catches it up within a budget and only then
 * pairs it with `own`. After that the meeting ends through finish() or drop(), which both destroy
 * the pairing before save_and_let_go() writes the file and closes it. `own` is held by reference,
 * so it must outlive the meeting.
 */
#include "host/walker_meeting.h"

#include <filesystem>

#include "host/boot_device.h"
#include "host/file_lock.h"
#include "host/host_services.h"
#include "host/wall_clock.h"
#include "host/status_line.h"

namespace {

constexpr u32 CATCH_UP_BUDGET_MS = 2000;  // of wall time, before the meeting starts

// Why `path` can't be the other walker, before anything is opened; empty when it may be.
std::string refusal(const std::string& path) {
    std::error_code error;
    const std::string name = file_name_of(path);
    if (std::filesystem::is_directory(path, error)) return name + " is a folder, not a walker's file";
    if (!std::filesystem::exists(path, error)) return name + " doesn't exist: choose a walker's file";
    // Compares the files themselves rather than the spelling of the paths, so a link to the walker
    // on screen is caught too.
    if (std::filesystem::equivalent(path, walker_file_path(), error)) return name + " is the walker on screen";
    if (locked_elsewhere(path)) return name + " is open in another Stepwalker: close it there first";
    return "";
}

}  // namespace

MeetingWithFile::MeetingWithFile(Machine& own, std::unique_ptr<Machine> other) : own_(own), other_(std::move(other)) {}

std::unique_ptr<MeetingWithFile> MeetingWithFile::open(Machine& own, const std::string& path, const ContentLibrary* library,
                                                       std::string& error) {
    error = refusal(path);
    if (!error.empty()) return nullptr;
    // The constructor is private, out of reach of make_unique.
    std::unique_ptr<MeetingWithFile> meeting(new MeetingWithFile(own, std::make_unique<Machine>()));
    Machine& other = *meeting->other_;
    other.rom_window = own.rom_window;
    if (!open_walker_files(meeting->files_, other, path, true)) {
        error = "Couldn't open " + file_name_of(path) + " to meet it";
        return nullptr;
    }
    install_host_services(other);
    // The time it was away runs first, as when the program opens a walker; what the budget
    // doesn't cover stays owed and dates its state back, so that its next opening runs it.
    const BootOutcome boot = boot_device(other, meeting->files_.path);
    begin_catch_up(meeting->catch_up_, boot.saved_at_ms, wall_clock_ms());
    continue_catch_up(meeting->catch_up_, other, CATCH_UP_BUDGET_MS);
    meeting->name_ = file_name_of(meeting->files_.path);
    meeting->meeting_ = std::make_unique<WalkerMeeting>(own, other, library);
    return meeting;
}

MeetingWithFile::~MeetingWithFile() {
    // When open() gives up early there is no meeting_ yet, so nothing is run or saved.
    if (!let_go_ && meeting_) drop();
}

std::string MeetingWithFile::status_line() const {
    if (meeting_ == nullptr) return "";
    return meeting_->status_line() + " · meeting " + name_;
}

std::string MeetingWithFile::finish() {
    // Taken before the reset, which destroys the meeting it is asked from.
    const MeetingOutcome outcome = meeting_->outcome();
    meeting_.reset();
    return save_and_let_go((outcome.met ? "Met the walker in " : "Didn't meet the walker in ") + name_ + ": " + outcome.words);
}

std::string MeetingWithFile::drop() {
    meeting_.reset();
    // With the pairing gone, the other walker runs alone here, so that it isn't saved in the
    // middle of a connection.
    run_until_connection_ends(*other_);
    return save_and_let_go("Stopped meeting the walker in " + name_);
}

std::string MeetingWithFile::save_and_let_go(const std::string& line) {
    // The time still owed goes into the save, and files_ is closed only after it has been used for
    // the writing.
    const SaveOutcome saved = save_walker_files(files_, *other_, catch_up_.owed_ms);
    close_walker_files(files_);
    let_go_ = true;
    if (!saved.saved) return line + "; " + name_ + " couldn't be saved: " + saved.problem;
    if (!saved.notice.empty()) return line + "; saved as " + file_name_of(saved.path) + ": the file it came from was replaced";
    return line;
}
