// The results page's pure parts: stored text escaped for HTML, what a run ran, and the
// notes on figures from runs with different test selections.
#include "main/report/history_html.h"

#include <gtest/gtest.h>

#include "main/report/html_text.h"

namespace {

TEST(HtmlText, MarkupControlBytesAndNonUtf8BecomeText) {
    struct Case {
        std::string text, html;
    };
    // The ampersand is escaped even where it already starts an entity, so stored "&lt;" is
    // displayed as those four characters. Control bytes become visible \xNN text, including C2 9B,
    // which is well-formed UTF-8 for a C1 control. Invalid bytes become one U+FFFD each, while a
    // three-byte noncharacter such as EF B7 90 becomes a single one. The explicit length of 5
    // keeps the text after the NUL.
    const Case cases[] = {
        {"plain host", "plain host"},
        {"<script>alert('x')</script>", "&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;"},
        {"a & b \"c\"", "a &amp; b &quot;c&quot;"},
        {"&lt;", "&amp;lt;"},
        {"tab\there", "tab\\x09here"},
        {std::string("nul\0x", 5), "nul\\x00x"},
        {"\x1b]0;title\x07", "\\x1B]0;title\\x07"},
        {"C1 \xc2\x9b", "C1 \\xC2\\x9B"},
        {"bad \xff\xfe", "bad \uFFFD\uFFFD"},
        {"non \xef\xb7\x90 \xef\xbf\xbe", "non \uFFFD \uFFFD"},
        {"Zürich 東京", "Zürich 東京"},
    };
    for (const Case& c : cases) EXPECT_EQ(kx::HtmlText(c.text), c.html) << c.text;
}

history::StoredTest TestOf(history::TestKind kind, int index) {
    history::StoredTest test;
    test.kind = kind;
    test.index = index;
    return test;
}

// The overall index is the same for all runs built here, so the notes tested below can differ only
// through the host and the lists of tests. Drives are numbered from 0; the CPU and video indexes
// are taken as given.
history::StoredRun RunWith(const std::string& host, const std::vector<int>& cpu, int drives,
                           const std::vector<int>& video) {
    history::StoredRun run;
    run.host = host;
    run.overall_index = 100;
    for (int i : cpu) run.tests.push_back(TestOf(history::TestKind::Cpu, i));
    for (int i = 0; i < drives; ++i) run.tests.push_back(TestOf(history::TestKind::Disk, i));
    for (int i : video) run.tests.push_back(TestOf(history::TestKind::Video, i));
    return run;
}

// Indexes are listed only for a part that ran incompletely: CPU tests 7 and 9 give "2/11 (7, 9)",
// while all eleven give just "11/11". A single drive reads "disk", and more are counted.
TEST(HistoryHtml, TestsRunNameThePartsAndTheIndexesOfAPartlyRunPart) {
    const std::vector<int> all = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    EXPECT_EQ(kx::TestsRunText(RunWith("a", all, 2, {1, 2, 3, 4, 5, 6})),
              "cpu 11/11, 2 drives, video 6/6");
    EXPECT_EQ(kx::TestsRunText(RunWith("a", {7, 9}, 1, {2})),
              "cpu 2/11 (7, 9), disk, video 1/6 (2)");
    EXPECT_EQ(kx::TestsRunText(RunWith("a", {}, 0, {})), "-");
}

// The first pair differs in drives yet gives no note, because disk tests do not count towards this
// selection. A host whose own runs differ gets a note with the number of runs per selection; the
// comparison between hosts is worded separately.
TEST(HistoryHtml, NotesSayWhereKxmmarksComeFromDifferentSelections) {
    const std::vector<int> all = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    // Every run alike: no note.
    EXPECT_TRUE(
        kx::KxmmarksSelectionNotes({RunWith("a", all, 0, {}), RunWith("b", all, 1, {})}).empty());
    // One host changed its selection.
    EXPECT_EQ(kx::KxmmarksSelectionNotes(
                  {RunWith("a", all, 0, {}), RunWith("a", {7}, 0, {}), RunWith("b", all, 0, {})}),
              std::vector<std::string>{"The KXMMarks of host a come from runs with different test "
                                       "selections: cpu 1/11 (7) in 1 run; cpu 11/11 in 1 run."});
    // Each host kept to its own.
    EXPECT_EQ(kx::KxmmarksSelectionNotes({RunWith("a", all, 0, {}), RunWith("b", {0, 1}, 0, {})}),
              std::vector<std::string>{"The hosts' KXMMarks come from different test selections: "
                                       "a: cpu 11/11; b: cpu 2/11 (0, 1)."});
    // The latest runs: a note only where they ran different tests.
    const history::StoredRun a = RunWith("a", all, 1, {}), b = RunWith("b", all, 1, {}),
                             c = RunWith("c", all, 0, {});
    EXPECT_TRUE(kx::LatestSelectionNotes({&a, &b}).empty());
    // Unlike the notes above, this one does react to drives: a and c ran the same CPU tests and
    // differ only in the disk test.
    EXPECT_EQ(kx::LatestSelectionNotes({&a, &c}).size(), 1u);
}

}  // namespace
