#pragma once

#include <cstdint>
#include <vector>

/// An off-screen picture to draw a Scene into: a framebuffer object with
/// colour (8 bits per channel) and depth (24 bits) renderbuffers, and a
/// read-back into memory allocated once. Calls OpenGL 3.0's framebuffer
/// functions directly (Mesa offers them in 2.1 compatibility contexts too).
/// Made, used and dropped with one context current.
class SceneFramebuffer {
public:
    SceneFramebuffer(int width, int height);
    ~SceneFramebuffer();
    SceneFramebuffer(const SceneFramebuffer&) = delete;
    SceneFramebuffer& operator=(const SceneFramebuffer&) = delete;

    /// True when the framebuffer is complete.
    bool isValid() const { return valid_; }
    int width() const { return width_; }
    int height() const { return height_; }

    /// Draws go here from now on.
    void bind();
    /// Draws go to `previous` (the context's own framebuffer, 0, by default).
    void release(unsigned int previous = 0);

    /// Reads the picture back: rows of blue, green, red, alpha bytes, the
    /// bottom row first (as OpenGL reads them), width × 4 bytes per row.
    /// Waits for the drawing. The memory is the framebuffer's own.
    const uint8_t* read();
    int stride() const { return width_ * 4; }

private:
    int width_ = 0;
    int height_ = 0;
    unsigned int framebuffer_ = 0;
    unsigned int colour_ = 0;
    unsigned int depth_ = 0;
    bool valid_ = false;
    std::vector<uint8_t> pixels_;
};
