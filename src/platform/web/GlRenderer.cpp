/*
 * Draws a frame's command list with one shader program and a cache of uploaded textures. The
 * constructor starts the compiling, and Link, called first by Resolve, PrepareSome and Draw,
 * collects the outcome once. Textures enter cache_ through Resolve, in one go, or through
 * PrepareSome, over several calls; both convert pixels with Stage and end in Finish. Draw uploads
 * the vertices and indices, then walks the commands, merging neighbours and changing GL state only
 * where it differs. The WebGL context has to be current throughout.
 */
#include "platform/web/GlRenderer.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>

namespace vt::web {

// Position takes 8 bytes, colour 4 and uv 8. Draw hands these offsets and this stride to GL, so a
// changed Vertex needs its attribute pointers changed too.
static_assert(sizeof(Vertex) == 20, "the vertex layout below assumes packed position, colour, uv");

namespace {

// A white-coverage texture premultiplied is its alpha in every channel: luminance-alpha
// texels, half the bytes of RGBA to stage and upload (the font atlas is MBs).
GLenum FormatOf(const Texture& t) { return kPremultipliedAlpha && t.whiteCoverage ? GL_LUMINANCE_ALPHA : GL_RGBA; }

// Positions arrive in virtual-screen pixels (y down); the transform maps them to clip space
// in one multiply-add, letterbox included.
constexpr const char* kVertexShader = R"(
attribute vec2 a_pos;
attribute vec4 a_color;
attribute vec2 a_uv;
uniform vec4 u_xf;
varying vec4 v_color;
varying vec2 v_uv;
void main() {
    gl_Position = vec4(a_pos * u_xf.xy + u_xf.zw, 0.0, 1.0);
    v_color = a_color;
    v_uv = a_uv;
})";

// Texel and vertex colour are both premultiplied, so their product is as well and needs no further
// multiplying by alpha.
constexpr const char* kFragmentShader = R"(
precision mediump float;
uniform sampler2D u_tex;
varying vec4 v_color;
varying vec2 v_uv;
void main() {
    gl_FragColor = texture2D(u_tex, v_uv) * v_color;
})";

GLuint Compile(GLenum type, const char* source) {
    GLuint s = glCreateShader(type);
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    return s;
}

// Why a shader did not compile, when it did not.
void SayWhyNot(GLuint shader) {
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok) return;
    char log[512] = {};
    glGetShaderInfoLog(shader, sizeof log, nullptr, log);
    std::fprintf(stderr, "webgl: shader does not compile: %s\n", log);
}

// Premultiplied colours already contain their alpha, hence GL_ONE: half-transparent white arrives
// as 0.5 and adds 0.5, where GL_SRC_ALPHA would halve it again to 0.25. Additive drawing leaves
// the canvas's alpha as it was.
void SetBlend(BlendMode mode) {
    const GLenum src = kPremultipliedAlpha ? GL_ONE : GL_SRC_ALPHA;
    if (mode == BlendMode::Additive)
        glBlendFuncSeparate(src, GL_ONE, GL_ZERO, GL_ONE);
    else
        glBlendFuncSeparate(src, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

}  // namespace

// The smaller ratio wins, so both sides fit: 360x640 in a 1000x1280 canvas gives scale 2, a
// 720x1280 viewport and offsets 140 and 0. An odd spare pixel goes to the right or bottom. A size
// of zero or less gives the default box, whose scale of 1 keeps CanvasToVirtual from dividing by
// zero.
Letterbox Letterbox::Fit(int vw, int vh, int cw, int ch) {
    Letterbox b;
    if (vw <= 0 || vh <= 0 || cw <= 0 || ch <= 0) return b;
    b.scale = std::min(float(cw) / float(vw), float(ch) / float(vh));
    int w = int(std::lround(float(vw) * b.scale)), h = int(std::lround(float(vh) * b.scale));
    int x = (cw - w) / 2, y = (ch - h) / 2;
    b.offsetX = float(x);
    b.offsetY = float(y);
    b.viewport = {x, y, w, h};
    return b;
}

// Only asked for: the browser compiles and links in its GPU process meanwhile, and asking for
// the outcome at once would wait for it (a tenth of a second on a slow phone). Link asks.
GlRenderer::GlRenderer() {
    vs_ = Compile(GL_VERTEX_SHADER, kVertexShader);
    fs_ = Compile(GL_FRAGMENT_SHADER, kFragmentShader);
    GLuint p = linking_ = glCreateProgram();
    glAttachShader(p, vs_);
    glAttachShader(p, fs_);
    // Locations take effect only at the next link, so they are bound before glLinkProgram; Draw
    // relies on the numbers 0, 1 and 2.
    glBindAttribLocation(p, 0, "a_pos");
    glBindAttribLocation(p, 1, "a_color");
    glBindAttribLocation(p, 2, "a_uv");
    glLinkProgram(p);
}

// Clearing linking_ makes this a single attempt: later calls return the stored outcome, and a
// failed link is neither retried nor reported again.
bool GlRenderer::Link() {
    if (program_ || !linking_) return program_ != 0;
    const GLuint p = linking_;
    linking_ = 0;
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        SayWhyNot(vs_);
        SayWhyNot(fs_);
    }
    // Only after SayWhyNot, which reads its logs from these shaders. A linked program no longer
    // needs them.
    glDeleteShader(vs_);
    glDeleteShader(fs_);
    vs_ = fs_ = 0;
    if (!ok) {
        std::fprintf(stderr, "webgl: shader program does not link\n");
        glDeleteProgram(p);
        return false;
    }
    program_ = p;
    uTransform_ = glGetUniformLocation(p, "u_xf");
    uTexture_ = glGetUniformLocation(p, "u_tex");
    glGenBuffers(1, &vbo_);
    glGenBuffers(1, &ibo_);

    // Untextured shapes sample one white texel, so one shader serves everything.
    const unsigned char white[4] = {255, 255, 255, 255};
    // Kept outside cache_, so purging never touches it; Resolve returns it for kNoTexture and for
    // the shared white texture.
    glGenTextures(1, &white_);
    glBindTexture(GL_TEXTURE_2D, white_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return true;
}

GlRenderer::~GlRenderer() {
    if (linking_) glDeleteProgram(linking_);
    if (vs_) glDeleteShader(vs_);
    if (fs_) glDeleteShader(fs_);
    for (auto& [id, entry] : cache_) glDeleteTextures(1, &entry.texture);
    if (white_) glDeleteTextures(1, &white_);
    if (vbo_) glDeleteBuffers(1, &vbo_);
    if (ibo_) glDeleteBuffers(1, &ibo_);
    if (program_) glDeleteProgram(program_);
}

// Returns 0 when there is nothing to draw with: the link failed, or the source is unknown, dead or
// empty. Draw skips such commands.
unsigned GlRenderer::Resolve(TextureId id) {
    if (!Link()) return 0;
    if (id == kNoTexture || id == Textures::White()->id) return white_;
    auto it = cache_.find(id);
    if (it != cache_.end()) {
        if (!it->second.source.expired()) return it->second.texture;
        glDeleteTextures(1, &it->second.texture);
        cache_.erase(it);
        return 0;
    }
    TextureRef source = Textures::Find(id);
    if (!source || source->Width() <= 0 || source->Height() <= 0) return 0;
    const Image& pixels = source->Pixels();  // painted now if it was not yet
    const void* bytes = Stage(*source, pixels, 0, pixels.height);
    GLuint tex = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    const GLenum format = FormatOf(*source);
    // Luminance-alpha rows are two bytes a texel without padding. With an alignment of 4, a row 3
    // wide (6 bytes) would be read as 8 and the picture would shear.
    glPixelStorei(GL_UNPACK_ALIGNMENT, format == GL_RGBA ? 4 : 2);
    glTexImage2D(GL_TEXTURE_2D, 0, format, pixels.width, pixels.height, 0, format, GL_UNSIGNED_BYTE, bytes);
    Finish(id, tex, source, pixels.width, pixels.height);
    return tex;
}

// The result points into a buffer shared by all uploads and lasts until the next Stage call, so it
// goes to GL at once. Rows are counted from the top of the pixel array: row 10 of a picture 64
// wide starts at pixel 640.
const void* GlRenderer::Stage(const Texture& source, const Image& pixels, int first, int count) {
    const auto from = pixels.pixels.begin() + ptrdiff_t(first) * pixels.width;
    if (FormatOf(source) == GL_LUMINANCE_ALPHA) {
        // White premultiplied is the coverage in every channel, which luminance-alpha
        // texels sample as.
        const size_t n = size_t(count) * size_t(pixels.width);
        uploadCoverage_.resize(2 * n);
        unsigned char* out = uploadCoverage_.data();
        for (size_t i = 0; i < n; ++i) out[2 * i] = out[2 * i + 1] = from[ptrdiff_t(i)].a;
        return out;
    }
    // Pictures are kept straight; the GPU gets them premultiplied, as the draw list's colours are.
    upload_.width = pixels.width;
    upload_.height = count;
    upload_.pixels.assign(from, from + ptrdiff_t(count) * pixels.width);
    if (kPremultipliedAlpha)
        for (Rgba8& p : upload_.pixels) {
            // Adding 127 rounds to nearest: 100 at alpha 130 is 13127 / 255 = 51, where plain
            // division would give 50.
            p.r = uint8_t((p.r * p.a + 127) / 255);
            p.g = uint8_t((p.g * p.a + 127) / 255);
            p.b = uint8_t((p.b * p.a + 127) / 255);
        }
    return upload_.pixels.data();
}

// With the texture's pixels all uploaded and bound.
void GlRenderer::Finish(TextureId id, unsigned tex, const std::shared_ptr<const Texture>& source, int width, int height) {
    const GLint filter = source->smooth ? GL_LINEAR : GL_NEAREST;
    // WebGL 1 keeps mipmaps of power-of-two textures only.
    const auto pow2 = [](int n) { return n > 0 && (n & (n - 1)) == 0; };
    // A power of two shares no bit with the number below it: 64 & 63 is 0, but 96 & 95 is 64, so a
    // picture 96 wide gets no mipmaps.
    const bool mipmaps = source->mipmaps && source->smooth && pow2(width) && pow2(height);
    if (mipmaps) glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mipmaps ? GL_LINEAR_MIPMAP_LINEAR : filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    // WebGL 1 samples textures of any size only when clamped and without mipmaps.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // The GPU holds the pixels now: a picture that can be painted again drops its copy.
    source->ReleasePixels();
    // The weak reference keeps the cache from holding a picture alive; its expiry is how Resolve
    // and PurgeDeadTextures know to free the GL texture.
    cache_[id] = {tex, source};
}

// Call it with the same id until it returns true; another id throws away the half-made texture.
// True also means nothing can be done (no program, no source), so a caller's loop ends.
bool GlRenderer::PrepareSome(TextureId id, int pixels) {
    if (!Link()) return true;
    // A draw between two calls may have uploaded this texture through Resolve; the partial copy is
    // then deleted and the cached one stands.
    if (partial_.id != id || cache_.count(id)) {
        if (partial_.texture) glDeleteTextures(1, &partial_.texture);
        partial_ = {};
        if (id == kNoTexture || id == Textures::White()->id || cache_.count(id)) return true;
        TextureRef source = Textures::Find(id);
        if (!source || source->Width() <= 0 || source->Height() <= 0) return true;
        partial_.id = id;
        partial_.painted = source->PaintSome();  // painted now, in steps of their own
        // Held by a strong reference, so the picture cannot die between calls.
        partial_.source = std::move(source);
        return false;
    }
    if (!partial_.painted) {
        partial_.painted = partial_.source->PaintSome();
        return false;
    }
    const Image& all = partial_.source->Pixels();
    if (!partial_.texture) {
        glGenTextures(1, &partial_.texture);
        glBindTexture(GL_TEXTURE_2D, partial_.texture);
        const GLenum format = FormatOf(*partial_.source);
        // Null pixels only reserve the full size; the rows follow through glTexSubImage2D.
        glTexImage2D(GL_TEXTURE_2D, 0, format, all.width, all.height, 0, format, GL_UNSIGNED_BYTE, nullptr);
    }
    glBindTexture(GL_TEXTURE_2D, partial_.texture);
    if (partial_.row < all.height) {
        // A budget of 65536 pixels at 1024 wide gives 64 rows. At least one row goes up even when
        // the budget is below the width, so each call makes progress.
        const int rows = std::clamp(pixels / std::max(1, all.width), 1, all.height - partial_.row);
        const void* bytes = Stage(*partial_.source, all, partial_.row, rows);
        const GLenum format = FormatOf(*partial_.source);
        glPixelStorei(GL_UNPACK_ALIGNMENT, format == GL_RGBA ? 4 : 2);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, partial_.row, all.width, rows, format, GL_UNSIGNED_BYTE, bytes);
        partial_.row += rows;
        // The mipmaps are made in a call of their own.
        if (partial_.row < all.height || partial_.source->mipmaps) return false;
    }
    Finish(id, partial_.texture, partial_.source, all.width, all.height);
    // The GL texture belongs to cache_ now, so the handle is forgotten here, not deleted.
    partial_ = {};
    return true;
}

// Resolve notices a dead texture only when its id is asked for again; this sweep, run by Draw
// every 60 draws, frees the ones nobody asks for.
void GlRenderer::PurgeDeadTextures() {
    for (auto it = cache_.begin(); it != cache_.end();) {
        if (it->second.source.expired()) {
            glDeleteTextures(1, &it->second.texture);
            it = cache_.erase(it);
        } else {
            ++it;
        }
    }
}

void GlRenderer::Draw(const DrawList& list, const Letterbox& box, int cw, int ch, Rgba8 bars, Rgba8 background) {
    drawCalls_ = 0;
    if (!Link()) return;
    if (++drawsSincePurge_ >= 60) {
        drawsSincePurge_ = 0;
        PurgeDeadTextures();
    }
    glViewport(0, 0, cw, ch);
    // glClear obeys the scissor, so it is off while the bars fill the whole canvas and on again
    // for the background.
    glDisable(GL_SCISSOR_TEST);
    glClearColor(bars.r / 255.0f, bars.g / 255.0f, bars.b / 255.0f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    const RectI& vp = box.viewport;
    // GL counts rows from the bottom: in a canvas 1000 high, a rectangle at y 100 and 200 high
    // starts at 700.
    auto scissor = [&](RectI r) { glScissor(r.x, ch - (r.y + r.h), r.w, r.h); };
    glEnable(GL_SCISSOR_TEST);
    scissor(vp);
    glClearColor(background.r / 255.0f, background.g / 255.0f, background.b / 255.0f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    if (!program_ || list.commands.empty()) return;

    glUseProgram(program_);
    // Virtual pixels -> canvas pixels -> clip space (y up).
    const float sx = 2 * box.scale / float(cw), sy = -2 * box.scale / float(ch);
    // With scale 2, offset 140 and a canvas 1000 wide, virtual x 0 lands at -0.72 and x 360 at
    // 0.72, leaving equal bars.
    glUniform4f(uTransform_, sx, sy, 2 * box.offsetX / float(cw) - 1, 1 - 2 * box.offsetY / float(ch));
    glUniform1i(uTexture_, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(list.vertices.size() * sizeof(Vertex)), list.vertices.data(), GL_STREAM_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
    // The indices are 32 bits wide, which WebGL 1 draws only with OES_element_index_uint;
    // Page::Open enables it.
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(list.indices.size() * sizeof(int)), list.indices.data(), GL_STREAM_DRAW);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, position)));
    glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, color)));
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, uv)));
    glEnable(GL_BLEND);

    // Values no real state has, so the first draw sets texture, clip and blend.
    GLuint boundTexture = ~0u;
    int boundBlend = -1;
    RectI boundClip{-1, -1, -1, -1};
    const auto& cmds = list.commands;
    for (size_t i = 0; i < cmds.size();) {
        const DrawCommand& cmd = cmds[i];
        GLuint tex = Resolve(cmd.texture);
        // Commands are contiguous in the index buffer; neighbours whose state only differs in
        // what the draw list calls a batch break go out in one call.
        int count = cmd.indexCount;
        size_t j = i + 1;
        // Runs starting at 0, 6 and 18 with 6, 12 and 6 indices become one call of 24; a gap in
        // the indices ends the run.
        while (j < cmds.size() && cmds[j].SameState(cmd) && cmds[j].firstIndex == cmd.firstIndex + count) {
            count += cmds[j].indexCount;
            ++j;
        }
        // Moved on before the skips below, which would otherwise repeat the same command forever.
        i = j;
        if (!tex || count <= 0) continue;  // the texture died before this frame was drawn
        RectI clip = vp;
        if (cmd.clipped) {
            auto a = box.VirtualToCanvas({float(cmd.clip.x), float(cmd.clip.y)});
            auto b = box.VirtualToCanvas({float(cmd.clip.x + cmd.clip.w), float(cmd.clip.y + cmd.clip.h)});
            RectI c{int(std::lround(a.x)), int(std::lround(a.y)), int(std::lround(b.x - a.x)), int(std::lround(b.y - a.y))};
            // Cut to the viewport, so clipped content cannot spill onto the bars.
            clip = RectI::Intersect(vp, c);
            if (clip.Empty()) continue;
        }
        if (!(clip == boundClip)) {
            scissor(clip);
            boundClip = clip;
        }
        if (tex != boundTexture) {
            glBindTexture(GL_TEXTURE_2D, tex);
            boundTexture = tex;
        }
        if (int(cmd.blend) != boundBlend) {
            SetBlend(cmd.blend);
            boundBlend = int(cmd.blend);
        }
        // The last argument is a byte offset into the bound index buffer: firstIndex 18 is byte
        // 72.
        glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_INT, reinterpret_cast<void*>(size_t(cmd.firstIndex) * sizeof(int)));
        ++drawCalls_;
    }
    glDisable(GL_SCISSOR_TEST);
}

}  // namespace vt::web
