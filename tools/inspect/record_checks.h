// The redundant records: each copy's checksum tested as the walker's reader tests it, and the
// copy the walker would load (it repairs the other copy from it on its next read).
#pragma once

#include <vector>

#include "tools/inspect/image_view.h"
#include "tools/inspect/walker_report.h"

std::vector<RecordCheck> check_redundant_records(const ImageView& image);

// The check of one record by its primary address (the table's names: "status block", ...).
const RecordCheck* find_record(const std::vector<RecordCheck>& records, u16 primary);
