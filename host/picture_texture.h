// A walker picture (grey levels 0–3) as a texture on the window's renderer, drawn by Dear ImGui
// at a whole-number scale in the walker's own four greys, so that it looks as it does on the
// walker's screen.
#pragma once

#include <SDL.h>

#include <vector>

#include "device/machine.h"

class PictureTexture {
public:
    PictureTexture() = default;
    ~PictureTexture();
    PictureTexture(const PictureTexture&) = delete;
    PictureTexture& operator=(const PictureTexture&) = delete;

    // Takes the levels of a width × height picture (row by row) into the texture.
    void set(SDL_Renderer* renderer, const std::vector<u8>& levels, int width, int height);
    // An ImGui image of it at `scale`; nothing when it holds no picture.
    void draw(int scale) const;
    void release();

private:
    SDL_Texture* texture_ = nullptr;
    int width_ = 0, height_ = 0;
};
