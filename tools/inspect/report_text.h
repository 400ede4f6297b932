// The report for people: one section per topic, in the order a user looks for things.
#pragma once

#include <string>

#include "tools/inspect/walker_report.h"

std::string text_report(const WalkerReport& report);
