/*
 * Finds a valid ROM and copies its signature and asset window into the result. A path given by the
 * user is binding: if it fails, the search ends with an error. Without one, a candidate that fails
 * is passed over, and finding none still returns true, so callers must look at `bytes` to learn
 * whether there is a ROM.
 */
#include "tools/inspect/rom_signature.h"

#include <cstdlib>

#include "firmware/timing/cold_boot.h"
#include "host/rom_check.h"

namespace {

// Reads the image at fixed offsets with no length check, so call it only after the verdict is
// RomVerdict::valid.
void take_rom(const RomCandidate& rom, const std::string& path, RomSignature& signature) {
    std::array<u8, 8> bytes{};
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = rom.image[ROM_SIGNATURE + i];
    signature.bytes = bytes;
    signature.source = path;
    signature.window.assign(rom.image.begin() + ROM_WINDOW_START, rom.image.begin() + ROM_WINDOW_START + ROM_WINDOW_SIZE);
}

const char* verdict_words(RomVerdict verdict) {
    switch (verdict) {
    case RomVerdict::unreadable: return "can't be read";
    case RomVerdict::wrong_size: return "isn't 49152 bytes";
    case RomVerdict::wrong_digest: return "isn't a ROM this program accepts (its SHA-1 differs)";
    case RomVerdict::valid: break;
    }
    return "is valid";
}

}  // namespace

std::string installed_rom_path() {
    const char* data_home = std::getenv("XDG_DATA_HOME");
    // A variable that is set but empty counts as unset; otherwise the path would start at the root
    // folder.
    if (data_home != nullptr && *data_home != '\0') return std::string(data_home) + "/stepwalker/PWROM.bin";
    const char* home = std::getenv("HOME");
    if (home != nullptr && *home != '\0') return std::string(home) + "/.local/share/stepwalker/PWROM.bin";
    return "";
}

bool find_rom_signature(const std::optional<std::string>& rom_option, RomSignature& signature, std::string& error) {
    signature.paths_tried.clear();
    if (rom_option) {
        signature.paths_tried.push_back(*rom_option);
        RomCandidate rom = verify_rom_file(*rom_option);
        if (rom.verdict != RomVerdict::valid) {
            error = *rom_option + " " + verdict_words(rom.verdict);
            return false;
        }
        take_rom(rom, *rom_option, signature);
        return true;
    }
    for (const std::string& path : {installed_rom_path(), std::string("PWROM.bin")}) {
        // With neither variable set there is no installed path, and skipping it here keeps an
        // empty entry out of paths_tried.
        if (path.empty()) continue;
        signature.paths_tried.push_back(path);
        RomCandidate rom = verify_rom_file(path);
        if (rom.verdict == RomVerdict::valid) {
            take_rom(rom, path, signature);
            return true;
        }
    }
    // Clears what an earlier search may have left in the same object, so no old signature is
    // compared.
    signature.bytes = std::nullopt;
    signature.window.clear();
    signature.source = "no ROM found (give --rom PATH)";
    return true;
}
