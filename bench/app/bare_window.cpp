// The yardstick of the device-cost figures: a bare SDL2 program that opens a window of the
// game's size and only clears it at 60 Hz (vsync when the driver gives it, a frame timer too),
// so the game's CPU, memory and start-up can be given as ratios to it in the same run.
//
//   app_bare_window [--software] [--seconds S] [--size WxH]
//
// With --seconds 0 (the default) it exits right after the first frame is presented, which is
// what "exec to first frame" compares with; --software draws with SDL's software renderer
// without loading the GL driver, as the game's render.driver=software does.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    bool software = false;
    double seconds = 0;
    int w = 720, h = 1280;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::puts(
                "usage: app_bare_window [--software] [--seconds S] [--size WxH]\n"
                "  a bare SDL2 window cleared at 60 Hz, the yardstick of the game's cost");
            return 0;
        }
        if (std::strcmp(argv[i], "--software") == 0) {
            software = true;
        } else if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
            seconds = std::atof(argv[++i]);
        } else if (std::strcmp(argv[i], "--size") == 0 && i + 1 < argc) {
            if (std::sscanf(argv[++i], "%dx%d", &w, &h) != 2) return 2;
        } else {
            std::fprintf(stderr,
                         "usage: app_bare_window [--software] [--seconds S] [--size WxH]\n");
            return 2;
        }
    }
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "cannot start SDL: %s\n", SDL_GetError());
        return 1;
    }
    if (software) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_Window* window = SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w,
                                          h, SDL_WINDOW_RESIZABLE);
    if (!window) {
        std::fprintf(stderr, "cannot open the window: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Renderer* renderer =
        software
            ? SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE)
            : SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!renderer) {
        std::fprintf(stderr, "cannot make a renderer: %s\n", SDL_GetError());
        return 1;
    }
    const Uint64 freq = SDL_GetPerformanceFrequency();
    const Uint64 period = freq / 60;
    const Uint64 start = SDL_GetPerformanceCounter();
    Uint64 next = start;
    bool quit = false;
    while (!quit) {
        SDL_Event e;
        while (SDL_PollEvent(&e))
            if (e.type == SDL_QUIT) quit = true;
        SDL_SetRenderDrawColor(renderer, 20, 30, 60, 255);
        SDL_RenderClear(renderer);
        SDL_RenderPresent(renderer);
        const Uint64 now = SDL_GetPerformanceCounter();
        if (static_cast<double>(now - start) / static_cast<double>(freq) >= seconds) break;
        next += period;
        if (next > now)
            SDL_Delay(static_cast<Uint32>((next - now) * 1000 / freq));
        else
            next = now;
    }
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
