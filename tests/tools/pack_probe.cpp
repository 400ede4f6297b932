// A test helper that looks for the content pack as an installed program does (beside itself,
// in ../share/stepwalker, in the install prefix) and reads it. Copied into an installed tree
// by the package check. Prints "FOLDER: N routes, M pals"; exit status 1 when there is no pack.
#include <cstdio>

#include "host/pack_folder.h"

int main() {
    std::string folder = find_pack_folder();
    if (folder.empty()) {
        std::fprintf(stderr, "pack_probe: no content pack found\n");
        return 1;
    }
    ContentPack pack;
    std::string error;
    if (!load_content_pack(folder, pack, error)) {
        std::fprintf(stderr, "pack_probe: %s\n", error.c_str());
        return 1;
    }
    std::printf("%s: %zu routes, %zu pals\n", folder.c_str(), pack.library.routes.size(), pack.library.pals.size());
    return 0;
}
