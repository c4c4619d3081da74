// The item lists: copies, removal, and the case-insensitive stable sort by url.
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <random>
#include <string>
#include <vector>

#include "items.h"
#include "platform.h"

namespace {

fileinfo record(std::u16string url, std::int32_t zindex = 0) {
    fileinfo f;
    f.url = std::move(url);
    // The folder part as collection gives it: the sort takes each folder's run of entries apart.
    f.path = f.url.slice(0, plat::dirpart(f.url).size());
    f.zindex = zindex;
    return f;
}

itemlist listof(const std::vector<std::u16string>& urls) {
    itemlist list;
    std::int32_t k = 0;
    for (const auto& url : urls) list.append(record(url, k++));
    return list;
}

// "url#k" for each record, k being its place in the list before sorting.
std::vector<std::string> shown(const itemlist& list) {
    std::vector<std::string> out;
    for (const fileinfo& f : list) out.push_back(plat::toutf8(f.url) + "#" + std::to_string(f.zindex));
    return out;
}

// Sets LC_CTYPE for one test and puts the previous one back.
class ctypeguard {
public:
    explicit ctypeguard(const char* name) : before(std::setlocale(LC_CTYPE, nullptr)) { ok = std::setlocale(LC_CTYPE, name) != nullptr; }
    ~ctypeguard() { std::setlocale(LC_CTYPE, before.c_str()); }
    bool ok = false;

private:
    std::string before;
};

TEST(items, sortexamples) {
    struct sortcase {
        const char* what;
        std::vector<std::u16string> urls;
        std::vector<std::string> sorted;
    };
    const sortcase cases[] = {
        {"a folder's contents need not follow it",
         {u"C:\\ab.txt", u"C:\\a\\x.txt", u"C:\\a b\\y.txt", u"C:\\a b", u"C:\\a"},
         {"C:\\a#4", "C:\\a b#3", "C:\\a b\\y.txt#2", "C:\\a\\x.txt#1", "C:\\ab.txt#0"}},
        {"hyphen before backslash", {u"C:\\a\\x.txt", u"C:\\a-b"}, {"C:\\a-b#1", "C:\\a\\x.txt#0"}},
        {"case only: collection order", {u"/x/B", u"/x/b", u"/X/b", u"/x/a"}, {"/x/a#3", "/x/B#0", "/x/b#1", "/X/b#2"}},
        {"lower, not upper: underscore and backslash before letters",
         {u"/Z", u"/_", u"/\\", u"/a"}, {"/\\#2", "/_#1", "/a#3", "/Z#0"}},
        {"prefix first", {u"/ab", u"/a", u""}, {"#2", "/a#1", "/ab#0"}},
        // Code units, not code points: a surrogate pair sorts before U+E000..U+FFFF.
        {"code unit order", {u"/\xFFFD", u"/\xD83D\xDE00", u"/\xE000"}, {"/\xF0\x9F\x98\x80#1", "/\xEE\x80\x80#2", "/\xEF\xBF\xBD#0"}},
        {"one record", {u"/only"}, {"/only#0"}},
        {"no records", {}, {}},
    };
    for (const sortcase& c : cases) {
        SCOPED_TRACE(c.what);
        itemlist list = listof(c.urls);
        list.sortbyurl();
        EXPECT_EQ(shown(list), c.sorted);
    }
}

// Many random urls against the plain definition: lowered units compared in order, ties in
// collection order. Long shared starts, urls that are only that start, and empty urls included.
TEST(items, sortagreeswiththedefinition) {
    const std::u16string alphabet = u"aAbB/\\_ .\xE9\xC9\xD83D\xDE00\xFFFD\x0001";
    std::mt19937 random(7);
    const auto word = [&](std::size_t most) {
        std::u16string w;
        for (std::size_t n = random() % most; n > 0; --n) w += alphabet[random() % alphabet.size()];
        return w;
    };
    // Lists only of runs as a walk appends them are sorted run by run and merged; others whole.
    for (const bool walked : {false, true})
    for (const std::u16string start : {u"", u"/shared/start/", u"Z"}) {
        SCOPED_TRACE(walked ? "walked" : "mixed");
        itemlist list;
        for (std::int32_t k = 0; k < (walked ? 0 : 3000); ++k) list.append(record((k % 50 == 0 ? u"" : start) + word(9), k));
        // As a walk appends them: runs of entries of one folder each, folders that are each
        // other's prefixes ("/a", "/a b", "/a/b"), urls that are equal in another case.
        // Now and then a record's path is not the start of its url, as no collection makes.
        for (std::int32_t k = 3000; k < 6000;) {
            const std::u16string folder = start + word(5) + u"/";
            const bool odd = random() % 8 == 0;
            for (std::size_t n = random() % 40; n > 0; --n, ++k) {
                fileinfo f = record(folder + word(6), k);
                if (odd) f.path = folder + u"elsewhere/";
                list.append(std::move(f));
            }
        }
        std::vector<std::pair<std::u16string, std::int32_t>> expected;
        for (const fileinfo& f : list) {
            std::u16string lowered = f.url;
            for (char16_t& u : lowered) u = plat::lowerunit(u);
            expected.emplace_back(lowered, f.zindex);
        }
        std::stable_sort(expected.begin(), expected.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        list.sortbyurl();
        ASSERT_EQ(list.size(), expected.size());
        for (std::size_t i = 0; i < list.size(); ++i) ASSERT_EQ(list[i].zindex, expected[i].second) << i;
    }
}

// A record travels whole: every field moves with its url.
TEST(items, sortmoveswholerecords) {
    itemlist list;
    for (int k = 0; k < 3; ++k) {
        fileinfo f;
        f.url = std::u16string(u"/") + char16_t(u'c' - k) + u".e" + char16_t(u'0' + k);
        f.path = u"/";
        f.type = k % 2;
        f.setname(4, 2);
        f.zindex = 10 + k;
        f.newurl = u"/n" + std::u16string(f.filename());
        f.renamed = -k;
        list.append(f);
    }
    list.sortbyurl();
    ASSERT_EQ(list.size(), 3u);
    for (const fileinfo& f : list) {
        const int k = u'c' - f.url[1];
        EXPECT_EQ(f.filename(), f.url.substr(1));
        EXPECT_EQ(f.extension(), std::u16string(u"e") + char16_t(u'0' + k));
        EXPECT_EQ(f.newurl, u"/n" + std::u16string(f.filename()));
        EXPECT_EQ(f.type, k % 2);
        EXPECT_EQ(f.zindex, 10 + k);
        EXPECT_EQ(f.renamed, -k);
    }
    EXPECT_EQ(list[0].url, u"/a.e2");
}

// Letters outside ASCII are lowered as the user's locale lowers them.
TEST(items, localelowering) {
    ctypeguard ctype("C.UTF-8");
    if (!ctype.ok) GTEST_SKIP() << "no C.UTF-8 locale here";
    EXPECT_EQ(plat::lowerunit(u'A'), u'a');
    EXPECT_EQ(plat::lowerunit(u'É'), u'é');
    EXPECT_EQ(plat::lowerunit(u'Ω'), u'ω');
    EXPECT_EQ(plat::lowerunit(u'Ж'), u'ж');
    EXPECT_EQ(plat::lowerunit(u'Ａ'), u'ａ');
    EXPECT_EQ(plat::lowerunit(u'文'), u'文');
    EXPECT_EQ(plat::lowerunit(u'_'), u'_');
    for (char16_t u : {char16_t(0xD800), char16_t(0xDBFF), char16_t(0xDC00), char16_t(0xDCC3), char16_t(0xDFFF)})
        EXPECT_EQ(plat::lowerunit(u), u);
    // Unlowered, "É" (U+00C9) would sort before "é" (U+00E9).
    itemlist list = listof({u"/éa", u"/Éb", u"/e"});
    list.sortbyurl();
    EXPECT_EQ(shown(list), (std::vector<std::string>{"/e#2", "/éa#0", "/Éb#1"}));
}

// Under the plain "C" locale only A-Z are lowered.
TEST(items, clocalelowersascii) {
    ctypeguard ctype("C");
    ASSERT_TRUE(ctype.ok);
    EXPECT_EQ(plat::lowerunit(u'Z'), u'z');
    EXPECT_EQ(plat::lowerunit(u'z'), u'z');
    EXPECT_EQ(plat::lowerunit(u'@'), u'@');
    EXPECT_EQ(plat::lowerunit(u'['), u'[');
}

TEST(items, copiesareindependent) {
    itemlist filelist = listof({u"/a", u"/b"});
    itemlist showlist = listof({u"/old"});
    showlist.copyfrom(filelist);
    ASSERT_EQ(showlist.size(), 2u);
    showlist.edit(0).url = u"/renamed";
    showlist.edit(1).renamed = 1;
    EXPECT_EQ(filelist[0].url, u"/a");
    EXPECT_EQ(filelist[1].renamed, 0);
    filelist.clear();
    filelist.append(record(u"/c"));
    EXPECT_EQ(shown(showlist), (std::vector<std::string>{"/renamed#0", "/b#1"}));
    showlist.copyfrom(showlist);
    EXPECT_EQ(showlist.size(), 2u);
    showlist.copyfrom(itemlist());
    EXPECT_TRUE(showlist.empty());
}

// A selection shares the records it picked until either side changes; a change on one side is
// never seen on the other, whichever side changes first and however the lists were made.
TEST(items, selectionsareindependent) {
    itemlist filelist = listof({u"/a", u"/b", u"/c", u"/d"});
    itemlist picked = itemlist::picked(filelist, {3, 1});
    EXPECT_EQ(shown(picked), (std::vector<std::string>{"/d#3", "/b#1"}));
    EXPECT_EQ(picked.at(1).url, u"/b");
    EXPECT_THROW(picked.at(2), std::out_of_range);

    itemlist again = itemlist::picked(picked, {1});  // a selection of a selection
    filelist.edit(1).url = u"/b2";                   // the origin changes first
    EXPECT_EQ(shown(picked), (std::vector<std::string>{"/d#3", "/b#1"}));
    EXPECT_EQ(shown(again), (std::vector<std::string>{"/b#1"}));
    picked.edit(0).renamed = 1;                      // then a selection
    again.append(record(u"/e", 9));
    EXPECT_EQ(shown(filelist), (std::vector<std::string>{"/a#0", "/b2#1", "/c#2", "/d#3"}));
    EXPECT_EQ(filelist[3].renamed, 0);
    EXPECT_EQ(picked[0].renamed, 1);
    EXPECT_EQ(shown(picked), (std::vector<std::string>{"/d#3", "/b#1"}));
    EXPECT_EQ(shown(again), (std::vector<std::string>{"/b#1", "/e#9"}));

    itemlist sorted = itemlist::picked(filelist, {2, 0});
    sorted.sortbyurl();
    sorted.keepif([](const fileinfo& f) { return f.url != u"/c"; });
    EXPECT_EQ(shown(sorted), (std::vector<std::string>{"/a#0"}));
    EXPECT_EQ(filelist.size(), 4u);
    EXPECT_TRUE(itemlist::picked(filelist, {}).empty());
}

// Record texts share buffers, but read, compare and change as independent strings do.
TEST(items, sharedtexts) {
    itemtext url(u"/dir/name.txt");
    const itemtext name = url.slice(5);
    const itemtext ext = url.slice(10, 99);
    EXPECT_EQ(name, u"name.txt");
    EXPECT_EQ(ext, std::u16string(u"txt"));
    EXPECT_EQ(url.slice(0, 5) + name, url);
    EXPECT_EQ(u"/x" + ext, u"/xtxt");
    EXPECT_TRUE(url.slice(13).empty());
    EXPECT_TRUE(url.slice(99).empty());
    EXPECT_LT(url.slice(1), name);
    EXPECT_GT(name, std::u16string_view(u"dir"));
    EXPECT_NE(name, ext);
    EXPECT_EQ(itemtext(), u"");
    EXPECT_EQ(itemtext(u""), itemtext());
    // Assigning from a view into the text itself, and letting go of the text the parts came from.
    itemtext self = url;
    self = self.view().substr(5, 4);
    EXPECT_EQ(self, u"name");
    url = u"/other";
    EXPECT_EQ(name, u"name.txt");
    EXPECT_EQ(ext.front(), u't');
    EXPECT_EQ(std::u16string(ext), u"txt");
    itemtext moved = std::move(self);
    EXPECT_EQ(moved, u"name");
    EXPECT_TRUE(self.empty());
}

// Texts written one after another into shared buffers: small buffers first, then buffers of
// whole pages, and a text longer than any buffer. Every text outlives the writer and the other
// texts of its buffer, the end of each buffer the writer lets go goes back, and the buffers go
// once their last text goes (the sanitizer build sees any buffer freed too early or never).
TEST(items, writtentexts) {
    std::vector<itemtext> texts;
    std::vector<std::u16string> expected;
    std::size_t kept = 0;
    {
        textwriter writer;
        const auto write = [&](const std::u16string& text) {
            std::copy(text.begin(), text.end(), writer.room(text.size()));
            texts.push_back(writer.take(text.size()));
            expected.push_back(text);
        };
        for (std::size_t k = 0; k < 120000; ++k) {
            if (k == 100000) kept = texts.size();
            write(u"/folder " + std::u16string(k % 7, u'x') + u"/item " + plat::fromutf8(std::to_string(k)));
            if (k == 70000) write(std::u16string(5000000, u'L'));
            if (k % 3 == 0) write(u"");
        }
    }
    ASSERT_EQ(texts.size(), expected.size());
    for (std::size_t k = 0; k < texts.size(); ++k) ASSERT_EQ(texts[k], expected[k]) << k;
    // A part of a text keeps its buffer alive after the text itself has gone.
    const itemtext part = texts[kept].slice(1, 6);
    texts.clear();
    EXPECT_EQ(part, u"folder");
}

// A list past a few thousand records takes its array whole from the system and grows it where
// it lies: every record keeps its texts through each growth, and a copy taken on the way is its own.
TEST(items, alonglistkeepsitsrecordsasitgrows) {
    const auto url = [](std::size_t k) { return u"/folder/item " + plat::fromutf8(std::to_string(k)); };
    itemlist list;
    itemlist early;
    for (std::size_t k = 0; k < 60000; ++k) {
        fileinfo& f = list.addrecord();
        f.url = url(k);
        f.setname(f.url.size() - 8, 0);
        f.zindex = static_cast<std::int32_t>(k);
        if (k == 20000) early = list;
    }
    ASSERT_EQ(list.size(), 60000u);
    ASSERT_EQ(early.size(), 20001u);
    for (std::size_t k = 0; k < list.size(); ++k) {
        ASSERT_EQ(list[k].url, url(k)) << k;
        ASSERT_EQ(list[k].filename(), url(k).substr(8)) << k;
        ASSERT_EQ(list[k].zindex, static_cast<std::int32_t>(k));
    }
    EXPECT_EQ(early[20000].url, url(20000));
    // Memory made ready past the last record goes back, and the list grows on as before.
    list.trim();
    for (std::size_t k = 60000; k < 70000; ++k) {
        fileinfo& f = list.addrecord();
        f.url = url(k);
        f.zindex = -1;
    }
    for (std::size_t k = 59990; k < 70000; ++k) ASSERT_EQ(list[k].url, url(k)) << k;
    list.keepif([](const fileinfo& f) { return f.zindex % 3 == 0; });
    ASSERT_EQ(list.size(), 20000u);
    EXPECT_EQ(list[19999].url, url(59997));
    EXPECT_EQ(early.size(), 20001u);
}

// Large blocks: pages asked for on another core while the same pages are written, a block grown
// and freed while its pages are still being asked for, and a trimmed end. No byte that was written
// before the end that is kept changes (the sanitizer build also sees a block used after it was let
// go). A block below the threshold keeps its bytes as it grows into pages too.
TEST(items, bigblockspreparedandtrimmed) {
    const std::size_t mb = std::size_t(1) << 20;
    const auto pattern = [](std::size_t i, int round) { return static_cast<char>(i * 7 + round); };
    for (int round = 0; round < 5; ++round) {
        plat::bigblock block(round == 4 ? 1000 : 9 * mb + 123);
        ASSERT_GE(block.size(), round == 4 ? 1000 : 9 * mb + 123);
        if (round == 4) {
            for (std::size_t i = 0; i < 1000; ++i) block.data()[i] = pattern(i, round);
            block.grow(20 * mb, 1000);
            for (std::size_t i = 0; i < 1000; ++i) ASSERT_EQ(block.data()[i], pattern(i, round)) << i;
        }
        const std::size_t filled = round == 4 ? 1000 : 6 * mb;
        for (std::size_t i = 0; i < filled; i += 4096) {
            block.writing(i);
            for (std::size_t j = i; j < std::min(i + 4096, filled); ++j) block.data()[j] = pattern(j, round);
        }
        if (round % 2) {
            const std::size_t size = block.size();
            block.grow(40 * mb, filled);
            ASSERT_GE(block.size(), 40 * mb);
            for (std::size_t i = size; i < block.size(); i += 4096) block.writing(i);
        }
        const std::size_t keep = round == 4 ? 999 : 4 * mb + 4097;
        block.trim(keep);
        for (std::size_t i = 0; i < keep; ++i) ASSERT_EQ(block.data()[i], pattern(i, round)) << i;
        // Past the kept end the block is still there to write.
        for (std::size_t i = keep; i < block.size(); i += 4096) block.data()[i] = 1;
        if (round == 3) {
            plat::bigblock fresh(9 * mb);
            fresh.writing(0);  // freed at once, while asked for
        }
    }
    // A block given up is freed by its size, wherever it came from.
    for (const std::size_t bytes : {std::size_t(10), 3 * mb}) {
        plat::bigblock block(bytes);
        const std::size_t size = block.size();
        plat::bigblock::discard(block.release(), size);
        EXPECT_EQ(block.data(), nullptr);
    }
}

// The record array moves its records as their bytes: the check of that catches a member that
// points into its record, as a std::string does with a short text.
struct withtext {
    itemtext url;
    std::int32_t type = 0;
};
struct withstring {
    itemtext url;
    std::string note;
};
static_assert(membersmoveasbytes<fileinfo>);
static_assert(membersmoveasbytes<withtext>);
static_assert(!membersmoveasbytes<withstring>);
static_assert(!membersmoveasbytes<std::string>);

TEST(items, removeandkeep) {
    itemlist list = listof({u"/0", u"/1", u"/2"});
    list.remove(0);
    EXPECT_EQ(shown(list), (std::vector<std::string>{"/1#1", "/2#2"}));
    list.remove(1);
    EXPECT_EQ(shown(list), (std::vector<std::string>{"/1#1"}));
    list = listof({u"/0", u"/1", u"/2", u"/3", u"/4"});
    list.keepif([](const fileinfo& f) { return f.zindex % 2 == 0; });
    EXPECT_EQ(shown(list), (std::vector<std::string>{"/0#0", "/2#2", "/4#4"}));
}

}  // namespace
