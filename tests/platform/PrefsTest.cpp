/*
 * Puts the key/value store through its in-memory behaviour, its JSON text form (Serialise and
 * Parse) and its file backend (OpenFile). The first two groups need no disk, while the file tests
 * share a fixture that gives each test a fresh folder and one stream for the store's warnings.
 * Those tests mostly write through one Prefs and then open the same path again, so they judge what
 * reached the disk rather than what memory holds. Several also require the warning stream to stay
 * empty, so a needless warning fails them too.
 */
#include "platform/Prefs.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;
using vt::Prefs;

namespace {

// Gives an empty string for a file that cannot be opened as well as for an empty one, so a caller
// that cares about the difference has to check existence itself.
std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Replaces any earlier content. The stream closes on return, so the text is in the file before the
// test's next step opens it.
void WriteFile(const fs::path& p, std::string_view text) {
    std::ofstream out(p, std::ios::binary);
    out << text;
}

// Sorted because directory iteration has no fixed order. Subfolders are listed by name but not
// entered, so a stray temporary file or a moved-aside copy shows up in the result.
std::vector<std::string> Entries(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Gives each test its own folder, so leftovers of one test cannot change the directory listings
// another one checks.
class PrefsFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the generated name over the X's, so it needs a writable buffer of our own
        // and not a literal.
        std::string tmpl = (fs::temp_directory_path() / "vantrel-prefs-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
        path = dir / "prefs.json";
    }
    // Recursive, since tests leave nested folders and moved-aside copies behind.
    void TearDown() override { fs::remove_all(dir); }

    // Only the folder exists after SetUp; `path` is just a name in it until a test or the store
    // creates the file.
    fs::path dir, path;
    // Collects across all the opens a test makes with it, so a check on its content covers the
    // whole test up to that point.
    std::ostringstream warnings;
};

}  // namespace

// ---------------------------------------------------------------------------------------
// Values in memory
// ---------------------------------------------------------------------------------------

TEST(PrefsTest, DefaultsTypesAndReplacement) {
    Prefs p;
    EXPECT_FALSE(p.HasKey("level"));
    // Without a default of its own, a read of a missing int key gives 0.
    EXPECT_EQ(p.GetInt("level"), 0);
    EXPECT_EQ(p.GetInt("level", 1), 1);
    EXPECT_EQ(p.GetString("first_run", "none"), "none");

    p.SetInt("level", 7);
    EXPECT_TRUE(p.HasKey("level"));
    EXPECT_EQ(p.GetInt("level", 1), 7);
    EXPECT_EQ(p.GetString("level", "x"), "x") << "an int key read as a string gives the default";

    p.SetString("level", "seven");  // the other type replaces the value
    EXPECT_EQ(p.GetString("level"), "seven");
    // The int 7 is gone, not kept beside the string: one key holds one value of one type.
    EXPECT_EQ(p.GetInt("level", -3), -3);

    // The lowest int is spelled as a subtraction because 2147483648 does not fit in an int before
    // the minus is applied.
    p.SetInt("level", -2147483647 - 1);
    EXPECT_EQ(p.GetInt("level"), -2147483647 - 1);
    EXPECT_EQ(p.GetString("level", "d"), "d");
}

TEST(PrefsTest, ObserverSeesEveryWriteWithItsValue) {
    Prefs p;
    std::vector<std::pair<std::string, Prefs::Value>> seen;
    // The callback reads the store while SetInt or SetString is still running, so a write must
    // have finished changing the map before it notifies.
    p.SetWriteObserver([&](const std::string& k, const Prefs::Value& v) {
        // Called after the write: the store already holds the value.
        EXPECT_TRUE(p.HasKey(k));
        seen.emplace_back(k, v);
    });
    p.SetInt("soundOn", 1);
    p.SetInt("soundOn", 1);  // unchanged values are still writes
    p.SetString("first_run", "12/23/2026 10:05:07");
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], (std::pair<std::string, Prefs::Value>{"soundOn", 1}));
    EXPECT_EQ(seen[1], seen[0]);
    EXPECT_EQ(seen[2],
              (std::pair<std::string, Prefs::Value>{"first_run", std::string("12/23/2026 10:05:07")}));
}

// ---------------------------------------------------------------------------------------
// Text form
// ---------------------------------------------------------------------------------------

TEST(PrefsTest, SerialiseParseRoundTripKeepsNastyStrings) {
    Prefs::Map m;
    m["plain"] = std::string("hello");
    m["quotes \"and\" \\slashes\\"] = std::string("\"\\/\"");
    // The letters g and h are not hex digits, so they end the \x escapes before them; a letter
    // from a to f there would become part of the byte.
    m["controls"] = std::string("a\nb\rc\td\be\ff\x01g\x1f\x7fh");
    // The lengths are explicit because a plain literal would stop at the NUL: 3 + 1 + 6 = 10 bytes
    // for the key.
    m[std::string("nul\0inside", 10)] = std::string("x\0y", 3);
    m["utf8 \xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xb2"] = std::string("\xe6\x97\xa5\xe6\x9c\xac");
    // Bytes that form no valid UTF-8 must come back unchanged rather than be replaced or refused.
    m["not utf8"] = std::string("\xff\xfe\x80");
    m["empty"] = std::string();
    m[""] = 5;
    m["min"] = -2147483647 - 1;
    m["max"] = 2147483647;
    m["zero"] = 0;

    std::string text = Prefs::Serialise(m);
    std::string error;
    auto back = Prefs::Parse(text, &error);
    ASSERT_TRUE(back) << error << "\n" << text;
    EXPECT_EQ(*back, m);
    // Equal maps must give equal text, so loading and saving again does not alter the file.
    EXPECT_EQ(Prefs::Serialise(*back), text);
    // Readable: one member per line, no raw control bytes.
    EXPECT_NE(text.find("\"max\": 2147483647"), std::string::npos) << text;
    // The cast matters where char is signed: a UTF-8 byte such as 0xc3 would be negative there and
    // fail the comparison.
    for (char c : text) EXPECT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 0x20) << int(c);

    EXPECT_EQ(Prefs::Parse(Prefs::Serialise({})), Prefs::Map{});
}

TEST(PrefsTest, ParseAcceptsHandWrittenJson) {
    auto m = Prefs::Parse(
        " \r\n{\t\"a\" :-12 ,\"b\":\"\\u00e9\\ud83c\\udfb2\\/\\\"\",\"c\":0}\n ");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->at("a"), Prefs::Value(-12));
    EXPECT_EQ(m->at("b"), Prefs::Value(std::string("\xc3\xa9\xf0\x9f\x8e\xb2/\"")));
    EXPECT_EQ(m->at("c"), Prefs::Value(0));
}

// The accepted form is narrower than JSON: one flat object whose values are strings or 32-bit
// integers. Valid JSON such as true, 1.5 or a nested object is therefore refused, and so is
// 2147483648, one above the largest int.
TEST(PrefsTest, ParseRejectsMalformedInput) {
    struct Case {
        const char* name;
        // A std::string and not a char pointer, so that the last case can carry its NUL byte.
        std::string text;
    } cases[] = {
        {"empty text", ""},
        {"only spaces", "  \n"},
        {"not an object", "[1,2]"},
        {"truncated after brace", "{"},
        {"truncated in key", "{\"lev"},
        {"truncated after colon", "{\"level\":"},
        {"truncated in string", "{\"s\":\"abc"},
        {"truncated after value", "{\"level\":3"},
        {"truncated escape", "{\"s\":\"\\"},
        {"truncated unicode", "{\"s\":\"\\u00\"}"},
        {"missing colon", "{\"a\" 1}"},
        {"trailing comma", "{\"a\":1,}"},
        {"missing comma", "{\"a\":1 \"b\":2}"},
        {"unquoted key", "{a:1}"},
        {"single quotes", "{'a':1}"},
        {"boolean", "{\"a\":true}"},
        {"null", "{\"a\":null}"},
        {"fraction", "{\"a\":1.5}"},
        {"exponent", "{\"a\":1e3}"},
        {"leading zero", "{\"a\":01}"},
        {"plus sign", "{\"a\":+1}"},
        {"bare minus", "{\"a\":-}"},
        {"above int32", "{\"a\":2147483648}"},
        {"below int32", "{\"a\":-2147483649}"},
        {"nested object", "{\"a\":{}}"},
        {"array value", "{\"a\":[1]}"},
        {"raw newline in string", "{\"a\":\"x\ny\"}"},
        {"unknown escape", "{\"a\":\"\\q\"}"},
        {"lone high surrogate", "{\"a\":\"\\ud83c\"}"},
        {"lone low surrogate", "{\"a\":\"\\udfb2\"}"},
        {"duplicate key", "{\"a\":1,\"a\":1}"},
        {"duplicate key, other type", "{\"a\":1,\"a\":\"1\"}"},
        {"two objects", "{}{}"},
        {"trailing text", "{\"a\":1} x"},
        {"nul after object", std::string("{}\0", 3)},
    };
    for (const auto& c : cases) {
        // Fresh for each case, so a message left by an earlier rejection cannot satisfy the check
        // below.
        std::string error;
        EXPECT_FALSE(Prefs::Parse(c.text, &error)) << c.name;
        EXPECT_FALSE(error.empty()) << c.name << ": a rejection says why";
    }
}

// ---------------------------------------------------------------------------------------
// File backend
// ---------------------------------------------------------------------------------------

TEST_F(PrefsFileTest, MissingFileIsEmptyAndCreatedWithFoldersAtFirstWrite) {
    // Two folder levels are missing, so the first write has to create the whole chain.
    fs::path deep = dir / "a" / "b" / "prefs.json";
    Prefs p = Prefs::OpenFile(deep, warnings);
    EXPECT_TRUE(p.Values().empty());
    EXPECT_FALSE(fs::exists(deep)) << "opening alone writes nothing";
    p.SetInt("launched", 1);
    EXPECT_TRUE(fs::exists(deep));
    EXPECT_EQ(warnings.str(), "");
}

TEST_F(PrefsFileTest, EveryWriteReachesTheFileAndAReloadSeesIt) {
    {
        Prefs p = Prefs::OpenFile(path, warnings);
        p.SetInt("level", 3);
        // Read while the store is still open, which shows that SetInt itself writes the file and
        // not the destructor.
        EXPECT_EQ(Prefs::Parse(ReadFile(path))->at("level"), Prefs::Value(3));
        p.SetString("first_run", "01/02/2026 03:04:05");
        p.SetInt("level", 4);
        p.SetString("name \"q\"", "\xc3\xa9\n");
        // No temporary file survives a completed write.
        EXPECT_EQ(Entries(dir), std::vector<std::string>{"prefs.json"});
    }
    Prefs again = Prefs::OpenFile(path, warnings);
    EXPECT_EQ(again.GetInt("level"), 4);
    EXPECT_EQ(again.GetString("first_run"), "01/02/2026 03:04:05");
    EXPECT_EQ(again.GetString("name \"q\""), "\xc3\xa9\n");
    // Four writes but three keys, as "level" was written twice.
    EXPECT_EQ(again.Values().size(), 3u);
    EXPECT_EQ(warnings.str(), "");
}

TEST_F(PrefsFileTest, LeftoverTemporaryFromAKilledWriteIsIgnoredAndReplaced) {
    WriteFile(path, "{\"level\": 2}\n");
    WriteFile(dir / "prefs.json.tmp", "{\"level\": 9");  // killed half-way through writing
    Prefs p = Prefs::OpenFile(path, warnings);
    EXPECT_EQ(p.GetInt("level"), 2);
    p.SetInt("attempts", 1);
    // The write must also get rid of the stale temporary, whose name would otherwise remain in the
    // listing.
    EXPECT_EQ(Entries(dir), std::vector<std::string>{"prefs.json"});
    EXPECT_EQ(Prefs::OpenFile(path, warnings).GetInt("level"), 2);
    EXPECT_EQ(warnings.str(), "");
}

TEST_F(PrefsFileTest, AProcessKilledAtAnyMomentLeavesEveryWriteBeforeTheKillAndNoBrokenFile) {
    // A child writes "a" then "b" with the same counter, over and over; it is killed without
    // warning after a different delay each round. Every write is durable at once, so the file
    // always parses and holds either both of the last pair or the first of a new one.
    for (int round = 0; round < 12; ++round) {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The child is a copy of the process, so its warnings could not reach the parent's
            // stream anyway.
            std::ostringstream quiet;
            Prefs p = Prefs::OpenFile(path, quiet);
            // Resumes from the last complete pair. After a kill that left a=8, b=7, the next child
            // starts at 8 and writes a=8 again, so the two stay at most one apart over all rounds.
            // The loop has no exit, which keeps the child from running on into the test framework.
            for (int i = p.GetInt("b") + 1;; ++i) {
                p.SetInt("a", i);
                p.SetInt("b", i);
            }
        }
        // From 2 ms in the first round to 18.5 ms in the last, so the kills land at different
        // points of the write cycle.
        usleep(useconds_t(2000 + 1500 * round));
        kill(child, SIGKILL);
        int status = 0;
        // Waits until the child is really gone; otherwise it might still be writing while the
        // parent opens the file.
        waitpid(child, &status, 0);

        Prefs after = Prefs::OpenFile(path, warnings);
        ASSERT_EQ(warnings.str(), "") << "round " << round;
        // A child killed before its first write leaves both at 0, which also passes; the check
        // after the loop rules out that this happened in every round.
        const int a = after.GetInt("a"), b = after.GetInt("b");
        EXPECT_TRUE(a == b || a == b + 1) << "round " << round << ": a=" << a << " b=" << b;
    }
    EXPECT_GT(Prefs::OpenFile(path, warnings).GetInt("b"), 0) << "the child got to write at all";
}

TEST_F(PrefsFileTest, DamagedFileIsMovedAsideWithOneWarningAndStoreStartsEmpty) {
    const std::string damaged = "{\"level\": 5, \"soundOn\": ";
    WriteFile(path, damaged);
    Prefs p = Prefs::OpenFile(path, warnings);
    EXPECT_TRUE(p.Values().empty());
    EXPECT_FALSE(p.HasKey("level"));

    // Kept, not deleted, under a name that says what happened.
    auto names = Entries(dir);
    // A single entry means the file was moved rather than copied, and that opening did not write a
    // new one.
    ASSERT_EQ(names.size(), 1u);
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    EXPECT_EQ(names[0].rfind("prefs.json.broken-", 0), 0u) << names[0];
    EXPECT_EQ(ReadFile(dir / names[0]), damaged);

    std::string w = warnings.str();
    EXPECT_EQ(std::count(w.begin(), w.end(), '\n'), 1) << w;
    EXPECT_NE(w.find(path.string()), std::string::npos) << w;
    EXPECT_NE(w.find(names[0]), std::string::npos) << w;

    // The store behaves as on a first launch and writes a fresh file.
    p.SetInt("launched", 1);
    EXPECT_EQ(Prefs::OpenFile(path, warnings).GetInt("launched"), 1);
    EXPECT_EQ(ReadFile(dir / names[0]), damaged);
}

TEST_F(PrefsFileTest, SecondDamageKeepsBothBrokenCopies) {
    WriteFile(path, "garbage one");
    // The returned store is dropped at once, as opening alone moves the file aside. The second
    // copy needs a name of its own, however soon it follows the first.
    Prefs::OpenFile(path, warnings);
    WriteFile(path, "garbage two");
    Prefs::OpenFile(path, warnings);
    auto names = Entries(dir);
    ASSERT_EQ(names.size(), 2u);
    std::vector<std::string> contents = {ReadFile(dir / names[0]), ReadFile(dir / names[1])};
    // The names need not sort in the order the damage happened, so the contents are compared as a
    // sorted set.
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(contents, (std::vector<std::string>{"garbage one", "garbage two"}));
}

TEST_F(PrefsFileTest, UnreadablePathIsMovedAside) {
    fs::create_directory(path);  // a folder where the file should be
    // Makes the folder non-empty, so it has to be moved with its content; a plain remove would
    // fail on it.
    WriteFile(path / "inside", "x");
    Prefs p = Prefs::OpenFile(path, warnings);
    EXPECT_TRUE(p.Values().empty());
    EXPECT_NE(warnings.str().find("damaged"), std::string::npos);
    p.SetInt("level", 1);
    EXPECT_EQ(Prefs::OpenFile(path, warnings).GetInt("level"), 1);
    EXPECT_EQ(Entries(dir).size(), 2u);  // the fresh file and the moved folder
}

TEST_F(PrefsFileTest, FailedWriteKeepsValueInMemoryAndWarnsOnce) {
    // A regular file in the place of a parent folder makes every write fail, whatever rights the
    // test runs with.
    WriteFile(dir / "blocker", "a file, not a folder");
    Prefs p = Prefs::OpenFile(dir / "blocker" / "prefs.json", warnings);
    p.SetInt("level", 2);
    p.SetInt("level", 3);
    EXPECT_EQ(p.GetInt("level"), 3);
    std::string w = warnings.str();
    // Counts the warnings of the open and of both failed writes together: the second failure adds
    // no line.
    EXPECT_EQ(std::count(w.begin(), w.end(), '\n'), 1) << w;
    EXPECT_EQ(ReadFile(dir / "blocker"), "a file, not a folder");
}

TEST(PrefsTest, DefaultPathFollowsXdgThenHome) {
    // Puts a variable back when the test ends, so later tests in the same process see the real
    // environment.
    struct Env {
        const char* name;
        std::optional<std::string> saved;
        explicit Env(const char* n) : name(n) {
            // Copied because a later setenv may invalidate getenv's pointer. The optional stays
            // empty for an unset variable, which keeps it apart from one set to "".
            if (const char* v = std::getenv(n)) saved = v;
        }
        ~Env() { saved ? setenv(name, saved->c_str(), 1) : unsetenv(name); }
    } xdg("XDG_DATA_HOME"), home("HOME");

    setenv("XDG_DATA_HOME", "/data/x", 1);
    setenv("HOME", "/home/u", 1);
    EXPECT_EQ(Prefs::DefaultPath(), fs::path("/data/x/vantrel/prefs.json"));
    // An empty value counts as unset, and so does the relative path tried next; both fall back to
    // the folder under HOME.
    setenv("XDG_DATA_HOME", "", 1);
    EXPECT_EQ(Prefs::DefaultPath(), fs::path("/home/u/.local/share/vantrel/prefs.json"));
    setenv("XDG_DATA_HOME", "relative/dir", 1);
    EXPECT_EQ(Prefs::DefaultPath(), fs::path("/home/u/.local/share/vantrel/prefs.json"));
    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(Prefs::DefaultPath(), fs::path("/home/u/.local/share/vantrel/prefs.json"));
}
