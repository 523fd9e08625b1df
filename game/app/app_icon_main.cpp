// arbolada-app-icon SIZE FILE — writes the game's icon (game/assets/game_art.h), SIZE pixels
// square, to FILE as a PAM image (netpbm's RGB_ALPHA). The browser build runs it under Node to
// give the page its icons; publish.py makes PNG files of them.
#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>

#include "game/assets/game_art.h"

namespace {

constexpr const char* USAGE =
    "usage: arbolada-app-icon SIZE FILE\n"
    "Writes the game's icon for a home screen, SIZE pixels square (16 to 4096), to FILE as a\n"
    "PAM image (RGB_ALPHA). The browser build's page takes its icons from it.\n";

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
        std::fputs(USAGE, stdout);
        return 0;
    }
    int size = 0;
    const std::string_view text = argc == 3 ? argv[1] : "";
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), size);
    if (argc != 3 || error != std::errc() || end != text.data() + text.size() || size < 16 ||
        size > 4096) {
        std::fputs("usage: arbolada-app-icon SIZE FILE (arbolada-app-icon --help)\n", stderr);
        return 2;
    }
    const game::PixelImage icon = game::DrawAppIcon(size);
    std::FILE* out = std::fopen(argv[2], "wb");
    if (!out) {
        std::perror(argv[2]);
        return 1;
    }
    const std::string header = "P7\nWIDTH " + std::to_string(icon.width) + "\nHEIGHT " +
                               std::to_string(icon.height) +
                               "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
    const bool written =
        std::fwrite(header.data(), 1, header.size(), out) == header.size() &&
        std::fwrite(icon.rgba.data(), 1, icon.rgba.size(), out) == icon.rgba.size();
    if (std::fclose(out) != 0 || !written) {
        std::fprintf(stderr, "arbolada-app-icon: could not write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
