// A labelled PNG of the walker's pictures (owner, route, companion, route creatures, items,
// special holdings and the last visitor), drawn from the EEPROM image as the screens read them.
#pragma once

#include <string>

#include "tools/inspect/image_view.h"
#include "tools/inspect/walker_report.h"
#include "tools/packgen/labelled_sheet.h"

// The sheet drawn in memory.
LabelledSheet picture_sheet(const ImageView& image, const WalkerReport& report);

// The sheet as a PNG file; false with a one-line reason when it can't be written.
bool write_picture_sheet(const ImageView& image, const WalkerReport& report, const std::string& path, std::string& error);
