// Lets the window sleep with the infrared link open. The walker reads its port only while it
// connects, and then it needs frequent passes; what it can't see is a datagram that arrives
// between two of them. A small thread waits on the socket and wakes the loop (loop_wake.h)
// when one is there, so the reply leaves at once instead of at the next timed pass. The
// socket itself is read by the loop alone.
#pragma once

// Starts the thread for the link's socket.
void start_datagram_watch(int socket);

// After a pass that may have read the socket: the next datagram waiting (or one already
// waiting, unread) wakes the loop once. Without a call the thread wakes nobody, so datagrams
// that nobody reads (the walker isn't connecting) cost nothing.
void watch_for_next_datagram();

// Ends the thread (at the end of the run).
void stop_datagram_watch();
