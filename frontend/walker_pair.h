// Two walkers in one process with their infrared ports facing each other, as two devices held
// together: a front end that has a walker on screen opens a second walker file and lets the
// two meet without a socket or a second program.
//
// WalkerPair runs both in turns; WalkerMeeting is one meeting from start to end: the user
// chooses Connect on the walker on screen, and once that walker advertises the other one
// chooses Connect through its own menu (menu_connect.h). When both connections have ended it
// says what happened. Dropping a meeting halfway leaves both walkers as a broken connection
// does: each gives up by itself.
#pragma once

#include <optional>
#include <string>

#include "device/machine.h"
#include "frontend/content_pack.h"
#include "frontend/menu_connect.h"

class WalkerPair {
public:
    static constexpr u32 TURN_MS = 10;  // well inside the 0.1 s of silence that ends a connection

    // Takes over both walkers' infrared slots, and gives them back when destroyed with the
    // bytes in flight dropped.
    WalkerPair(Machine& first, Machine& second);
    ~WalkerPair();
    WalkerPair(const WalkerPair&) = delete;
    WalkerPair& operator=(const WalkerPair&) = delete;

    // One turn of `ms` (at most TURN_MS) for each: what the first sends in its turn reaches the
    // second before the second's turn, and the other way round.
    void turn(u32 ms);

private:
    struct Slots {
        void (*send)(void*, u8);
        int (*receive)(void*);
    };
    Machine& first_;
    Machine& second_;
    Slots first_slots_, second_slots_;
};

struct MeetingOutcome {
    bool met = false;  // both walkers keep the other's visit
    // What happened, for a line that names the other walker's file before it: "SASHA's
    // Cobblecat and your Pipkin visited each other", or why they didn't meet.
    std::string words;
};

class WalkerMeeting {
public:
    static constexpr int CONNECT_TIMEOUT_MS = 60000;

    // `library` names the walkers' pals (may be null). Both walkers must outlive the meeting.
    WalkerMeeting(Machine& own, Machine& other, const ContentLibrary* library,
                  int connect_timeout_ms = CONNECT_TIMEOUT_MS);

    // Instead of firmware_tick(own, ms): both walkers run `ms`, in turns.
    void run(u32 ms);

    bool finished() const { return outcome_.has_value(); }
    const MeetingOutcome& outcome() const { return *outcome_; }
    // While the walker on screen hasn't chosen Connect: the whole seconds left; else 0.
    int seconds_left_to_connect() const;
    // "Choose Connect on the walker (57 s left)", then "Meeting the other walker…".
    std::string status_line() const;

private:
    struct Side {
        bool connected = false;  // its connection has begun
        bool ended = false;      // and ended again
        bool visited = false;    // it ended on the visit: it keeps the other's
        u8 result = 0;           // the connection's result code
    };
    void watch(Machine& walker, Side& side);
    void finish_when_done();
    std::string met_words() const;
    std::string failure_words() const;

    Machine& own_;
    Machine& other_;
    const ContentLibrary* library_;
    WalkerPair pair_;
    MenuPresser presser_;
    u64 connect_deadline_;  // on the own walker's clock, in ticks
    int connect_timeout_ms_;
    Side own_side_, other_side_;
    std::optional<MeetingOutcome> outcome_;
};

// Runs a walker left in a connection (a meeting or a peer dropped halfway) alone until its
// connection has given up, at most `most_ms` of device time.
void run_until_connection_ends(Machine& walker, u32 most_ms = 10000);
