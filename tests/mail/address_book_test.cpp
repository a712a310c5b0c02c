// The address book: the reading rule on byte strings, the record text, and the file
// helpers on real files in a temporary directory.
#include "main/mail/address_book.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

using namespace kx;
using namespace std::string_literals;
namespace fs = std::filesystem;
using V = std::vector<std::string>;

// The byte before a line feed is dropped whatever it is, so a CR LF line loses its carriage return
// and a bare LF line its last character.
TEST(ParseAddressBookTest, RecordsEndOneByteBeforeEachLineFeed) {
    // 201 is the longest record there can be: 99 address characters, " (", 99 nick characters and
    // ")". The cases around it use 200, 201, 202 and far more bytes.
    const std::string x201(201, 'x');
    struct Case {
        // A std::string, so that a case can hold zero bytes. Those cases need the s suffix on
        // their literals, as a plain literal would stop at its first zero.
        std::string bytes;
        V records;
    } cases[] = {
        {"a@x.org (A)\r\nb@y.org (B)\r\n", {"a@x.org (A)", "b@y.org (B)"}},
        {"", {}},
        {"a@x.org (A)", {}},                              // no line feed at all
        {"a@x.org (A)\r\nb@y.org (B)", {"a@x.org (A)"}},  // the last line has none
        {"a (b)\n", {"a (b"}},                            // a bare line feed: ')' ends the record
        {"a (b)\nc (d)\n", {"a (b", "c (d"}},
        {"x\n", {}},                             // only the ending byte: empty
        {"\r\n\r\na (b)\r\n\n\r\n", {"a (b)"}},  // empty lines are dropped
        {"\n\n\n", {}},
        {"a\rb (c)\r\n", {"a\rb (c)"}},  // only the last byte before the feed ends it
        {"\x01\xff\x7f\r\n\xfe\x80 \r\n", {"\x01\xff\x7f", "\xfe\x80 "}},
        {"a\0b (c)\r\n"s, {"a"}},              // a zero byte ends the text
        {"\0a (b)\r\nc (d)\r\n"s, {"c (d)"}},  // and at the start leaves it empty
        {std::string(10000, 'x') + "\r\n", {x201}},
        {std::string(202, 'x') + "\r\n", {x201}},
        {x201 + "\r\n", {x201}},
        {std::string(200, 'x') + "\r\n", {std::string(200, 'x')}},
        {std::string(10000, 'x'), {}},
        {std::string(300, 'x') + "\0\r\n"s, {x201}},  // a zero past the cut changes nothing
        {"a (b)\r\na (b)\r\n", {"a (b)", "a (b)"}},   // duplicates are kept
    };
    for (const Case& c : cases) {
        // PrintToString escapes control bytes, so a failing case can be told apart in the message
        // even when it differs only in \r, \n or a zero.
        EXPECT_EQ(ParseAddressBook(c.bytes), c.records) << testing::PrintToString(c.bytes);
    }
}

TEST(ParseAddressBookTest, RecordsAreSortedInByteOrderOfTheirFullText) {
    // Upper case before lower case, bytes above 0x7f after all of ASCII, and a shorter
    // text before a longer one it begins.
    EXPECT_EQ(ParseAddressBook("b@y.org (B)\r\n\xe9@z.org (E)\r\nB@y.org (B)\r\n"
                               "a@x.org (Al)\r\na@x.org (A)\r\na@x.org\r\n"),
              (V{"B@y.org (B)", "a@x.org", "a@x.org (A)", "a@x.org (Al)", "b@y.org (B)",
                 "\xe9@z.org (E)"}));
}

// The cut applies to the two parts before they are joined, so an overlong address does not eat
// into the nick or the closing bracket.
TEST(RecordTextTest, AddressAndNickAreEachCutTo99Characters) {
    const std::string a99(99, 'a'), n99(99, 'n');
    struct Case {
        std::string address, nick, text;
    } cases[] = {
        {"a@x.org", "Al", "a@x.org (Al)"},
        {"", "", " ()"},
        {a99, n99, a99 + " (" + n99 + ")"},
        {std::string(150, 'a'), std::string(120, 'n'), a99 + " (" + n99 + ")"},
        {std::string(100, 'a'), "Al", a99 + " (Al)"},
    };
    for (const Case& c : cases) EXPECT_EQ(RecordText(c.address, c.nick), c.text) << c.address;
    // The longest record text survives a write and a read unchanged.
    const std::string longest = RecordText(std::string(500, 'a'), std::string(500, 'n'));
    // 99 + 2 + 99 + 1 = 201, so the limit of the record text and the point where the parser cuts
    // must stay equal. Changing one of them alone breaks the round trip below.
    EXPECT_EQ(longest.size(), kRecordText);
    EXPECT_EQ(ParseAddressBook(longest + "\r\n"), V{longest});
}

// A record without a blank is taken whole as the address, and one that begins with a blank has an
// empty address.
TEST(AddressOfTest, TheTextBeforeTheFirstBlank) {
    struct Case {
        const char *record, *address;
    } cases[] = {
        {"a@x.org (Al)", "a@x.org"},
        {"a@x.org", "a@x.org"},
        {"a@x.org (Al Bo)", "a@x.org"},
        {" (Al)", ""},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(AddressOf(c.record), c.address) << c.record;
}

// Gives each test a directory of its own with the path of a book that does not exist yet, so a
// test that needs an old book writes it first.
class AddressBookFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and the test name together keep test programs that run at the same time
        // out of each other's directories.
        dir_ = fs::temp_directory_path() /
               ("kx-book-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process ids are used again, so a directory left by a broken run could have this very
        // name. It must go, or its files would show up in Names().
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        book_ = (dir_ / kAddressBookFile).string();
    }
    void TearDown() override {
        std::error_code ec;
        // The entries of a directory without write permission cannot be removed, so the owner's
        // rights are given back before remove_all. The read-only test leaves such a directory
        // behind.
        for (const auto& entry : fs::recursive_directory_iterator(dir_, ec))
            if (entry.is_directory()) fs::permissions(entry.path(), fs::perms::owner_all, ec);
        fs::permissions(dir_, fs::perms::owner_all, ec);
        fs::remove_all(dir_, ec);
    }
    // A path that cannot be opened gives an empty string as well, so an empty result alone does
    // not show that the book exists.
    static std::string Contents(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static void Write(const std::string& path, const std::string& bytes) {
        // The unnamed stream is closed at the end of the statement, so the bytes are in the file
        // before the test goes on. Older contents are replaced.
        std::ofstream(path, std::ios::binary) << bytes;
    }
    // The names in the directory, to see that no fresh file was left behind.
    V Names() const {
        V names;
        for (const auto& entry : fs::directory_iterator(dir_))
            names.push_back(entry.path().filename().string());
        // A directory is listed in no fixed order, so the names are sorted to be compared with a
        // fixed list.
        std::sort(names.begin(), names.end());
        return names;
    }
    fs::path dir_;
    std::string book_;
};

TEST_F(AddressBookFileTest, AMissingBookIsCreatedEmptyAndThenReadEmpty) {
    // Filled beforehand, so that the check below shows the list being cleared and not merely left
    // alone.
    V records{"left over"};
    EXPECT_EQ(OpenAddressBook(book_, &records), BookStatus::Created);
    EXPECT_TRUE(records.empty());
    ASSERT_TRUE(fs::is_regular_file(book_));
    EXPECT_EQ(fs::file_size(book_), 0u);
    records = {"left over"};
    EXPECT_EQ(OpenAddressBook(book_, &records), BookStatus::Ok);
    EXPECT_TRUE(records.empty());
}

TEST_F(AddressBookFileTest, AppendsGoToTheEndInTheOrderAddedAndReadBackSorted) {
    // The old record sorts last, so the order in the file (m, b, a) and the order read back (a, b,
    // m) differ and cannot be mistaken for each other.
    Write(book_, "m@m.org (M)\r\n");
    EXPECT_EQ(AppendRecord(book_, RecordText("b@y.org", "B")), BookStatus::Ok);
    EXPECT_EQ(AppendRecord(book_, RecordText("a@x.org", "A")), BookStatus::Ok);
    EXPECT_EQ(Contents(book_), "m@m.org (M)\r\nb@y.org (B)\r\na@x.org (A)\r\n");
    V records;
    EXPECT_EQ(OpenAddressBook(book_, &records), BookStatus::Ok);
    EXPECT_EQ(records, (V{"a@x.org (A)", "b@y.org (B)", "m@m.org (M)"}));
}

// Starts from the book that opening created, which shows that creation puts no header or blank
// line before the first record.
TEST_F(AddressBookFileTest, TwoAppendsToANewBookHoldExactlyTheirBytes) {
    V records;
    ASSERT_EQ(OpenAddressBook(book_, &records), BookStatus::Created);
    EXPECT_EQ(AppendRecord(book_, "a@x.org (A)"), BookStatus::Ok);
    EXPECT_EQ(AppendRecord(book_, "b@y.org (B)"), BookStatus::Ok);
    EXPECT_EQ(Contents(book_), "a@x.org (A)\r\nb@y.org (B)\r\n");
}

TEST_F(AddressBookFileTest, ARewriteHoldsTheRecordsInTheGivenOrderAndNothingElse) {
    // The empty line and the tail without a line feed yield no record, so a rewrite from the
    // records that were read removes them from the file too.
    Write(book_, "c@z.org (C)\r\na@x.org (A)\r\nb@y.org (B)\r\n\r\ngarbage without feed");
    V records;
    ASSERT_EQ(OpenAddressBook(book_, &records), BookStatus::Ok);
    ASSERT_EQ(records, (V{"a@x.org (A)", "b@y.org (B)", "c@z.org (C)"}));
    records.erase(records.begin() + 1);
    EXPECT_EQ(RewriteAddressBook(book_, records), BookStatus::Ok);
    EXPECT_EQ(Contents(book_), "a@x.org (A)\r\nc@z.org (C)\r\n");
    EXPECT_EQ(Names(), V{kAddressBookFile});
    // The order given is the order written, sorted or not; no records: an empty book.
    EXPECT_EQ(RewriteAddressBook(book_, {"z (Z)", "y (Y)"}), BookStatus::Ok);
    EXPECT_EQ(Contents(book_), "z (Z)\r\ny (Y)\r\n");
    EXPECT_EQ(RewriteAddressBook(book_, {}), BookStatus::Ok);
    EXPECT_EQ(Contents(book_), "");
    // The name list shows that the book is still there with no bytes in it, which the empty
    // contents above could not tell from a removed file.
    EXPECT_EQ(Names(), V{kAddressBookFile});
}

// Failures that hold for every user, root included.
TEST_F(AddressBookFileTest, PathsThatCannotHoldABookFailAndTouchNothing) {
    const std::string file = (dir_ / "plain").string();
    Write(file, "x");
    // A path that goes through a plain file cannot be resolved whatever the user's rights, so
    // these failures do not depend on permission bits.
    const std::string under_file = file + "/" + kAddressBookFile;
    V records{"left over"};
    EXPECT_EQ(OpenAddressBook(under_file, &records), BookStatus::NotCreatable);
    EXPECT_TRUE(records.empty());
    EXPECT_EQ(AppendRecord(under_file, "a (b)"), BookStatus::WriteFailed);
    // No file can be made at this path at all, hence NotEmptied. Below, the directory takes new
    // files and just the book's own place is held, which gives WriteFailed.
    EXPECT_EQ(RewriteAddressBook(under_file, {"a (b)"}), BookStatus::NotEmptied);

    // A directory in the book's place is neither read, nor appended to, nor replaced.
    const fs::path taken = dir_ / "taken";
    // The inner directory makes it visible at the end that the directory in the book's place kept
    // its contents.
    fs::create_directories(taken / "inside");
    EXPECT_EQ(OpenAddressBook(taken.string(), &records), BookStatus::NotCreatable);
    EXPECT_EQ(AppendRecord(taken.string(), "a (b)"), BookStatus::WriteFailed);
    EXPECT_EQ(RewriteAddressBook(taken.string(), {"a (b)"}), BookStatus::WriteFailed);
    EXPECT_TRUE(fs::is_directory(taken / "inside"));
    EXPECT_EQ(Contents(file), "x");
    EXPECT_EQ(Names(), (V{"plain", "taken"}));  // the fresh file is gone again
}

TEST_F(AddressBookFileTest, AFullDeviceGivesWriteFailed) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "this system has no /dev/full";
    // The device can be opened but refuses the bytes for lack of space, so the append has to
    // notice a failure that comes after a successful open.
    EXPECT_EQ(AppendRecord("/dev/full", "a@x.org (A)"), BookStatus::WriteFailed);
}

TEST_F(AddressBookFileTest, AReadOnlyDirectoryLeavesTheOldBookAsItWas) {
    // Root passes over permission bits, so the expected failures would not happen.
    if (::geteuid() == 0) GTEST_SKIP() << "root writes into a directory of mode 0500 anyway";
    const fs::path locked = dir_ / "locked";
    fs::create_directories(locked);
    const std::string book = (locked / kAddressBookFile).string();
    const std::string old = "b@y.org (B)\r\na@x.org (A)\r\n";
    Write(book, old);
    fs::permissions(book, fs::perms::owner_read, fs::perm_options::replace);
    // The execute bit is kept because files inside are reached by path through it. Without the
    // write bit no entry can be created, replaced or removed there.
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec,
                    fs::perm_options::replace);

    V records;
    EXPECT_EQ(OpenAddressBook((locked / "other.dbf").string(), &records), BookStatus::NotCreatable);
    EXPECT_EQ(AppendRecord(book, "c@z.org (C)"), BookStatus::WriteFailed);
    EXPECT_EQ(RewriteAddressBook(book, {"a@x.org (A)"}), BookStatus::NotEmptied);
    EXPECT_EQ(Contents(book), old);
    // Reading needs no write access: a read-only book still opens with Ok. The file keeps b before
    // a, while the records come back sorted.
    EXPECT_EQ(OpenAddressBook(book, &records), BookStatus::Ok);
    EXPECT_EQ(records, (V{"a@x.org (A)", "b@y.org (B)"}));
    EXPECT_FALSE(fs::exists(locked / "other.dbf"));
}

}  // namespace
