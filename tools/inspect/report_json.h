// The report as one JSON document; its field names are listed in the README.
#pragma once

#include <string>

#include "tools/inspect/walker_report.h"

std::string json_report(const WalkerReport& report);
