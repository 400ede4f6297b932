/*
 * Turns grey levels into coloured pixels, holds them in one SDL texture and draws that in an ImGui
 * window. The object owns the texture and reuses it while the size stays the same.
 */
#include "host/picture_texture.h"

#include <imgui.h>

#include "host/interactive_loop.h"

PictureTexture::~PictureTexture() { release(); }

// Can be called repeatedly: the pointer is cleared, so nothing is destroyed twice.
void PictureTexture::release() {
    if (texture_ != nullptr) SDL_DestroyTexture(texture_);
    texture_ = nullptr;
    width_ = height_ = 0;
}

void PictureTexture::set(SDL_Renderer* renderer, const std::vector<u8>& levels, int width, int height) {
    // Levels that don't fill the size exactly are turned down, and the picture held before stays.
    if (renderer == nullptr || levels.size() != static_cast<std::size_t>(width * height)) return;
    if (texture_ == nullptr || width != width_ || height != height_) {
        release();
        texture_ = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, width, height);
        if (texture_ == nullptr) return;
        SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);  // crisp pixels at any scale
        width_ = width;
        height_ = height;
    }
    std::vector<u32> pixels(levels.size());
    for (std::size_t i = 0; i < levels.size(); ++i) pixels[i] = DISPLAY_PALETTE[levels[i] & 3];
    // The pitch is in bytes: 80 pixels across make 320.
    SDL_UpdateTexture(texture_, nullptr, pixels.data(), width * static_cast<int>(sizeof(u32)));
}

void PictureTexture::draw(int scale) const {
    if (texture_ == nullptr) return;
    ImGui::Image(static_cast<ImTextureID>(texture_), ImVec2(static_cast<float>(width_ * scale), static_cast<float>(height_ * scale)));
}
