// The desktop's file-open dialog, for choosing the ROM and the EEPROM image. One
// implementation per platform (file_dialog_linux.cpp here).
#pragma once

#include <optional>
#include <string>
#include <vector>

struct FileFilter {
    std::string label;     // e.g. "ROM dump (*.bin)"
    std::string patterns;  // ';'-separated, e.g. "*.bin;*.sav"
};

enum class FileChoice {
    existing_file,     // the file must exist
    existing_or_new,   // a name that doesn't exist yet is accepted too
};

// The chosen path, or nothing when the dialog was cancelled or none can be shown.
std::optional<std::string> ask_for_file(const std::string& title, const std::vector<FileFilter>& filters,
                                        FileChoice choice);
