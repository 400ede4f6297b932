// Infrared > Meet another walker…: a second walker file opened beside the walker on screen,
// locked as the program locks its own (refused when another program has it open), booted and
// caught up with its time away as the program opens a walker, and run beside it with their infrared facing each other
// (frontend/walker_pair.h). When the meeting is over, or dropped, the other walker is saved
// through the program's own save path and let go.
#pragma once

#include <memory>
#include <string>

#include "device/machine.h"
#include "frontend/content_pack.h"
#include "frontend/walker_pair.h"
#include "host/catch_up.h"
#include "host/eeprom_file.h"

class MeetingWithFile {
public:
    // Opens and boots the walker in `path` to meet `own`. Null with a one-line reason in
    // `error` when it can't: a folder, a missing file, the walker on screen itself, a file open
    // in another program, or one that can't be read (that also shows a box).
    static std::unique_ptr<MeetingWithFile> open(Machine& own, const std::string& path, const ContentLibrary* library,
                                                 std::string& error);
    // A meeting still running is dropped as drop() does.
    ~MeetingWithFile();
    MeetingWithFile(const MeetingWithFile&) = delete;
    MeetingWithFile& operator=(const MeetingWithFile&) = delete;

    // Instead of firmware_tick(own, ms).
    void run(u32 ms) { meeting_->run(ms); }
    bool finished() const { return meeting_ && meeting_->finished(); }
    std::string status_line() const;

    // Once finished: saves the other walker, lets it go and says what happened ("Met the
    // walker in other.bin: …").
    std::string finish();
    // Before it finished: the other walker is left to give up its connection by itself, then
    // saved and let go ("Stopped meeting the walker in other.bin").
    std::string drop();

private:
    MeetingWithFile(Machine& own, std::unique_ptr<Machine> other);
    std::string save_and_let_go(const std::string& line);

    Machine& own_;
    std::unique_ptr<Machine> other_;
    HeldWalker files_;
    CatchUp catch_up_;  // its time away that is still owed
    std::string name_;  // the other file's name, for the lines
    std::unique_ptr<WalkerMeeting> meeting_;
    bool let_go_ = false;
};
