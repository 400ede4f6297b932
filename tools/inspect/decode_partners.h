// The partner history (ten visit records of 548 bytes from EEPROM 0xDE24, newest first) and
// the summary the last partner walker sent (0xF6C0).
#pragma once

#include <optional>
#include <vector>

#include "tools/inspect/image_view.h"
#include "tools/inspect/walker_report.h"

std::vector<PartnerRecord> decode_partners(const ImageView& image);
std::optional<LastVisit> decode_last_visit(const ImageView& image);
