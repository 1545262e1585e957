// The stored lists of unseen news: what a damaged or hand-edited value still gives back.
#include <gtest/gtest.h>

#include "platform/storage/Prefs.h"
#include "game/skins/StoredIndices.h"

namespace {

using Vantrel::ReadIndices;
using Vantrel::WriteIndices;

TEST(StoredIndicesTest, ReadsWhatItCanAndSkipsTheRest) {
    struct Case {
        vt::Prefs::Value stored;
        std::vector<int> read;
    } cases[] = {
        {std::string("10,8"), {10, 8}},
        {std::string(""), {}},
        {std::string("x,5,,5, 6,99,-1,7"), {5, 7}},  // junk, repeats, spaces and out of range
        {std::string("17,1,"), {17, 1}},
        {7, {7}},     // one index written as a number
        {400, {}},
    };
    for (const Case& c : cases) {
        vt::Prefs prefs(vt::Prefs::Map{{"k", c.stored}});
        EXPECT_EQ(ReadIndices(prefs, "k", 1, 17), c.read);
    }
    vt::Prefs empty;
    EXPECT_TRUE(ReadIndices(empty, "k", 1, 17).empty());
}

TEST(StoredIndicesTest, WritesBackWhatItReads) {
    vt::Prefs prefs;
    WriteIndices(prefs, "k", {});
    EXPECT_FALSE(prefs.HasKey("k")) << "nothing to keep writes nothing";
    WriteIndices(prefs, "k", {3, 12});
    EXPECT_EQ(ReadIndices(prefs, "k", 1, 17), (std::vector<int>{3, 12}));
    WriteIndices(prefs, "k", {});
    EXPECT_TRUE(ReadIndices(prefs, "k", 1, 17).empty());
}

}  // namespace
