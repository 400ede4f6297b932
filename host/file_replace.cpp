#include "host/file_replace.h"

#include <unistd.h>

#include <cstdio>

bool replace_file_contents(const std::string& path, const u8* bytes, std::size_t count) {
    const std::string temporary_path = path + ".tmp";
    std::FILE* file = std::fopen(temporary_path.c_str(), "wb");
    if (file == nullptr) return false;
    bool written = std::fwrite(bytes, 1, count, file) == count;
    written = std::fflush(file) == 0 && written;
    written = fsync(fileno(file)) == 0 && written;
    written = std::fclose(file) == 0 && written;
    if (written && std::rename(temporary_path.c_str(), path.c_str()) == 0) return true;
    std::remove(temporary_path.c_str());
    return false;
}
