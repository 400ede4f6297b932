// Everything the inspector reports about a walker file, decoded topic by topic.
#pragma once

#include "tools/inspect/rom_signature.h"
#include "tools/inspect/walker_files.h"
#include "tools/inspect/walker_report.h"

WalkerReport inspect_walker(const WalkerFiles& files, const RomSignature& rom);
