// The content pack's names beside the ids a walker holds: creatures (the companion, the
// route's, caught, stored, in the journal and the last partner's), items, the pal that walks
// and the route, read from the pack's library description as the programs find the pack.
#pragma once

#include <string>

#include "frontend/content_pack.h"
#include "tools/inspect/walker_report.h"

// Fills the names of every id the library knows; `source` (the library's path) is reported.
void name_from_library(WalkerReport& report, const ContentLibrary& library, const std::string& source);
