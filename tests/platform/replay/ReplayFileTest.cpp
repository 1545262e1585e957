// The replay file on its own: what goes in comes out bit for bit, and whatever a file holds
// (damaged, cut, crafted to ask for the impossible) the reader refuses it with a reason or
// reads it within its limits; it never crashes, hangs or allocates without bound.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "platform/core/Random.h"
#include "platform/replay/ReplayFile.h"

namespace vt::replay {
namespace {

Limits TestLimits() {
    Limits l;
    l.maxFrames = 100000;
    l.maxSeconds = 3600;
    return l;
}

std::vector<Frame> SampleFrames() {
    std::vector<Frame> frames;
    for (int i = 0; i < 400; ++i) {
        Frame f;
        f.dt = i < 200 ? 1.0 / 60 : i < 300 ? 1.0 / 144 : 0.0123456;  // ticks, then raw doubles
        if (i % 7 == 0) f.events.push_back({Event::Kind::PointerMove, float(i) * 2.5f, 1600});
        if (i == 10) f.events.insert(f.events.begin(), {Event::Kind::PointerDown, 540, 1600});
        if (i == 11) f.events.push_back({Event::Kind::PointerMove, 540.3f, 1599.123f});  // not a sixteenth
        if (i == 50) f.events.push_back({Event::Kind::FocusLost});
        if (i == 80) f.events.push_back({Event::Kind::FocusGained});
        if (i == 90) f.events.push_back({Event::Kind::Key, 0, 0, 'G'});
        if (i == 95) f.events.push_back({Event::Kind::Advance, 0, 0, 86400 * 2});
        if (i == 120) f.events.push_back({Event::Kind::Reward});
        if (i == 130) f.events.push_back({Event::Kind::Screen, 390, 844});
        if (i == 399) f.events.push_back({Event::Kind::PointerUp, -3, 20000});
        if (i % 30 == 29) f.check = uint32_t(i * 2654435761u);
        frames.push_back(f);
    }
    return frames;
}

std::string Encode(const std::vector<Frame>& frames) {
    Writer w;
    for (const Frame& f : frames) w.Add(f);
    Header h;
    h.simulationId = "abc123";
    h.Set("seed", int64_t(-5));
    h.Set("prefs", std::string("{\"level\":3}"));
    return w.Finish(h);
}

// A file around a hand-made stream, its trailer right.
std::string Craft(const std::string& stream, uint64_t frames, uint32_t version = kFormatVersion) {
    std::string f = "VTRP";
    auto varint = [&](uint64_t v) {
        while (v >= 0x80) {
            f.push_back(char(uint8_t(v) | 0x80));
            v >>= 7;
        }
        f.push_back(char(v));
    };
    varint(version);
    varint(0);  // simulation id ""
    varint(0);  // no fields
    varint(frames);
    varint(stream.size());
    f += stream;
    f += std::string(8, '\0');
    Reseal(f);
    return f;
}

// A new step time as its raw double.
std::string StepBytes(double dt) {
    std::string s(9, '\x01');
    std::memcpy(s.data() + 1, &dt, 8);
    return s;
}

TEST(ReplayFileTest, FramesComeBackExactly) {
    const std::vector<Frame> frames = SampleFrames();
    const std::string file = Encode(frames);
    std::string error;
    auto r = Reader::Open(file, TestLimits(), &error);
    ASSERT_TRUE(r) << error;
    EXPECT_EQ(r->GetHeader().simulationId, "abc123");
    EXPECT_EQ(r->GetHeader().Int("seed"), -5);
    EXPECT_EQ(r->GetHeader().String("prefs"), "{\"level\":3}");
    ASSERT_EQ(r->FrameCount(), frames.size());
    // The steps added up on opening (idle runs are summed without being decoded) are the
    // frames' own, in order, to the bit.
    double total = 0;
    for (const Frame& want : frames) total += want.dt;
    EXPECT_EQ(r->TotalSeconds(), total);
    Frame f;
    for (const Frame& want : frames) {
        ASSERT_TRUE(r->Next(f));
        EXPECT_EQ(std::memcmp(&f.dt, &want.dt, 8), 0);
        EXPECT_EQ(f.events, want.events);
        EXPECT_EQ(f.check, want.check);
    }
    EXPECT_FALSE(r->Next(f));
    // Idle frames cost next to nothing: 400 frames of this in well under 2 bytes a frame.
    EXPECT_LT(file.size(), 800u);
}

TEST(ReplayFileTest, CraftedFilesAreRefusedWithAReason) {
    const std::string step = StepBytes(1.0 / 60);
    const std::string oneFrame = std::string("\x02", 1) + step;  // a new step, no events
    const std::string oneEvent = std::string("\x06", 1) + step;  // a new step, one event: ...
    const std::string nanBits("\x00\x00\xc0\x7f", 4);
    struct Case {
        const char* name;
        std::string file;
    };
    {
        std::string error;
        ASSERT_TRUE(Reader::Open(Craft(oneFrame, 1), TestLimits(), &error)) << "the crafting itself is right: " << error;
    }
    const Case cases[] = {
        {"empty", ""},
        {"another format", "PNG\x89 and more bytes"},
        {"magic alone", "VTRP"},
        {"a later version", Craft(oneFrame, 1, kFormatVersion + 1)},
        {"no frames", Craft("", 0)},
        {"huge frame count", Craft(oneFrame, uint64_t(1) << 62)},
        {"count beyond the stream", Craft(oneFrame, 2)},
        {"stream beyond the count", Craft(oneFrame + oneFrame, 1)},
        {"an idle run of 2^60 frames", Craft(oneFrame + std::string("\x80\x80\x80\x80\x80\x80\x80\x80\x40", 9), 100)},
        {"negative step", Craft(std::string("\x02", 1) + StepBytes(-1.0 / 60), 1)},
        {"zero step", Craft(std::string("\x02", 1) + StepBytes(0), 1)},
        {"NaN step", Craft(std::string("\x02", 1) + StepBytes(std::nan("")), 1)},
        {"infinite step", Craft(std::string("\x02", 1) + StepBytes(INFINITY), 1)},
        {"enormous step", Craft(std::string("\x02", 1) + StepBytes(1e300), 1)},
        {"frames longer than allowed", Craft(std::string("\x02", 1) + StepBytes(0.9) + std::string("\x80\x80\x02", 3), 8193)},
        {"an event missing", Craft(oneEvent, 1)},
        {"a frame before any step", Craft(std::string("\x04", 1), 1)},
        {"too many events", Craft(std::string("\x82\x20", 2) + step + std::string(1024, '\x04'), 1)},
        {"an unknown event", Craft(oneEvent + "\x0f", 1)},
        {"a NaN position", Craft(oneEvent + "\x09" + nanBits + nanBits, 1)},
        {"a position off any screen", Craft(oneEvent + "\x01" + "\xff\xff\xff\xff\x0f" + "\x00", 1)},
        {"a calendar step of nothing", Craft(oneEvent + "\x06" + std::string("\x00", 1), 1)},
        {"an overlong varint", Craft(std::string(12, '\xff'), 1)},
        {"a check of no frame", Craft(std::string("\x03\0\0\0\0", 5) + oneFrame, 1)},
        {"a key that is no letter", Craft(oneEvent + "\x03" + "1", 1)},
        {"a screen of no width", Craft(oneEvent + "\x0b" + std::string("\x00\x10", 2), 1)},
        {"a screen wider than any", Craft(oneEvent + "\x0b" + "\xff\xff\xff\x7f" + "\x10", 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        auto r = Reader::Open(c.file, TestLimits(), &error);
        EXPECT_FALSE(r);
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(error.find('\n'), std::string::npos);
    }
}

// Bytes of a real file changed at random, with the trailer made to match so that the
// structure itself is under test: each opens within its limits or is refused with a reason.
TEST(ReplayFileTest, MutatedFilesNeverBreakTheReader) {
    const std::string good = Encode(SampleFrames());
    vt::Random rng(99);
    int refused = 0, read = 0;
    for (int i = 0; i < 3000; ++i) {
        std::string f = good;
        const int edits = rng.Range(1, 4);
        for (int e = 0; e < edits; ++e) f[size_t(rng.Range(4, int(f.size()) - 8))] = char(rng.Range(0, 256));
        if (i % 3 == 0) f.resize(size_t(rng.Range(4, int(f.size()))));
        if (i % 2 == 0) Reseal(f);
        std::string error;
        auto r = Reader::Open(f, TestLimits(), &error);
        if (!r) {
            ++refused;
            EXPECT_FALSE(error.empty());
            continue;
        }
        ++read;
        Frame fr;
        uint64_t n = 0;
        double total = 0;
        while (r->Next(fr)) {
            ++n;
            total += fr.dt;
            ASSERT_TRUE(fr.dt > 0 && fr.dt <= 1.0);
            ASSERT_LE(fr.events.size(), 64u);
            for (const Event& e : fr.events) ASSERT_TRUE(std::fabs(e.x) <= 100000 && std::fabs(e.y) <= 100000);
        }
        EXPECT_EQ(n, r->FrameCount());
        EXPECT_LE(total, 3600.0);
    }
    EXPECT_GT(refused, 0);
    EXPECT_GT(read, 0);  // some survive the changes, and are read to the end
}

}  // namespace
}  // namespace vt::replay
