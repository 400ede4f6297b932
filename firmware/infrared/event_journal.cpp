#include "firmware/infrared/event_journal.h"

// Placeholder: the journal writer arrives with the bookkeeping.
void journal_append(Machine&, u16, u16, u8, u8, u16, u8) {}
