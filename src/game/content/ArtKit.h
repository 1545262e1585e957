// The small toolkit the art files paint with: a canvas that owns its image and painter,
// turning a canvas into a texture or sprite, polygon helpers (mapping, rotating), masks
// multiplied together, a bevel for anything with depth, and a seeded random for scatter.
// Internal to src/game/content/Art*.cpp.
#pragma once
#include <cstdint>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "platform/core/Function.h"
#include "platform/paint/Painter.h"
#include "platform/render/Sprite.h"
#include "platform/render/Texture.h"

namespace Vantrel::content::artkit {

using vt::Color;
using vt::Darken;
using vt::Lighten;
using vt::Mask;
using vt::Mix;
using vt::Paint;
using vt::Shape;
using vt::Vec2;

inline constexpr float kPi = std::numbers::pi_v<float>;

inline Color Hex(unsigned rgb, float alpha = 1) { return Color::Hex(rgb, alpha); }
inline Color Grey(float v, float alpha = 1) { return {v, v, v, alpha}; }
// Multiplies the RGB by a tint, keeping the colour's alpha: how the art files paint one
// design in white (to be tinted by its renderer) or in full colour.
inline Color Times(Color c, Color tint) { return {c.r * tint.r, c.g * tint.g, c.b * tint.b, c.a}; }

// An image and the painter bound to it. Not movable: the painter holds the image.
struct Canvas {
    vt::Image image;
    vt::Painter p;
    Canvas(int w, int h) : image(w, h), p(image) {}
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;
    float W() const { return float(image.width); }
    float H() const { return float(image.height); }
    Vec2 Centre() const { return {W() * 0.5f, H() * 0.5f}; }
};

// Paints a canvas of the texture's size; called on the picture's first use, perhaps again
// after its pixels were dropped, so it must paint the same bytes every time: everything it
// reads is captured by value, and any random scatter is seeded inside it.
using PaintFn = vt::Function<void(Canvas&)>;
// A texture or sprite of `w` x `h` pixels painted on first use (see vt::Textures::CreateLazy).
// `preludes`: the shared work the painter reaches, for a front end to run in steps of their own
// first (see vt::TexturePrelude).
vt::TextureRef LazyTexture(int w, int h, PaintFn paint, std::string name, std::vector<vt::TexturePrelude> preludes = {});
vt::SpriteRef LazySprite(int w, int h, PaintFn paint, float ppu, std::string name, Vec2 pivot = {0.5f, 0.5f},
                         vt::SliceBorders borders = {}, std::vector<vt::TexturePrelude> preludes = {});

// Hands the canvas's pixels to a new texture (the canvas is left empty).
vt::TextureRef ToTexture(Canvas& c, std::string name);
// A sprite over the whole canvas at `ppu` pixels per world unit.
vt::SpriteRef ToSprite(Canvas& c, float ppu, std::string name, Vec2 pivot = {0.5f, 0.5f},
                       vt::SliceBorders borders = {});

// Points given in the unit square mapped into the box (x0, y0)-(x0 + w, y0 + h).
std::vector<Vec2> Map(const std::vector<Vec2>& unit, float x0, float y0, float w, float h);
// Points rotated by `radians` about `centre` (clockwise on screen, y being down).
std::vector<Vec2> Rotate(std::vector<Vec2> pts, Vec2 centre, float radians);
std::vector<Vec2> Mirror(std::vector<Vec2> pts, float axisX);
Shape RotatedRect(Vec2 centre, float w, float h, float radians);
// A closed curve through the points, rounded by Chaikin corner cutting (`passes` times).
std::vector<Vec2> Smooth(std::vector<Vec2> pts, int passes = 2);
// A band of `width` along an open polyline, as one polygon (ends cut square). Width may
// taper from `width` at the start to `endWidth` at the end.
std::vector<Vec2> Ribbon(const std::vector<Vec2>& line, float width, float endWidth);

// Coverage of one shape over a mask the size of the canvas.
Mask ShapeMask(const Canvas& c, const Shape& s);
// a *= b, pixel by pixel (both the same size).
void Multiply(Mask& a, const Mask& b);

// Depth for a filled shape: a light rim along its top-left inside edge and a dark rim along
// its bottom-right, each `depth` pixels wide and softened by `soft`. Light from the top-left
// is the one convention of every sprite in the game.
void Bevel(Canvas& c, const Shape& s, Color light, Color dark, float depth, float soft = 1.5f);
// A soft light glow inside the shape along its outline (glass, gems, orbs).
void InnerGlow(Canvas& c, const Shape& s, Color colour, float radius);

// A soft glowing stroke: a blurred band under a crisp one with a hot, lighter core.
void GlowStroke(Canvas& c, const Shape& s, float width, Color colour, float glow);

// A deterministic stream of numbers, so every start paints the same pictures.
struct Rng {
    uint32_t state;
    explicit Rng(uint32_t seed) : state(seed * 2654435761u + 0x9e3779b9u) {}
    uint32_t Next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    float Unit() { return float(Next() >> 8) * (1.0f / 16777216.0f); }
    float Range(float lo, float hi) { return lo + (hi - lo) * Unit(); }
};

}  // namespace Vantrel::content::artkit
