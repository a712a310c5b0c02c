// The database address parser: which driver a text names, its parts, and the texts it
// refuses (a password above all), with the default SQLite file's place.
#include "main/history/database_address.h"

#include <gtest/gtest.h>

namespace {

using history::DatabaseAddress;
using history::Driver;
using history::ParseDatabaseAddress;

// Passed as the fallback path for every address in the two tables, so a result holding it shows
// that the parser took the text for empty.
constexpr const char* kDefault = "/home/u/.local/share/kestrix/results.sqlite";

// Sets the path alone and leaves the driver at the value a new DatabaseAddress starts with. The
// accepted rows therefore also check that this starting driver is the one the parser gives for a
// file.
DatabaseAddress Sqlite(const std::string& path) {
    DatabaseAddress a;
    a.path = path;
    return a;
}

DatabaseAddress Postgres(const std::string& host, int port, const std::string& user,
                         const std::string& database,
                         std::vector<std::pair<std::string, std::string>> options = {}) {
    DatabaseAddress a;
    a.driver = Driver::Postgres;
    a.host = host;
    a.port = port;
    a.user = user;
    a.database = database;
    // The options are compared as a vector of pairs, so their order counts as well as their
    // contents.
    a.options = std::move(options);
    return a;
}

struct Accepted {
    const char* text;
    DatabaseAddress expected;
};

class AcceptedAddress : public ::testing::TestWithParam<Accepted> {};

// Compares part by part, so a failure names the part that differs. The ASSERT comes first because
// the lines after it dereference the result.
TEST_P(AcceptedAddress, GivesItsParts) {
    std::string error;
    const auto address = ParseDatabaseAddress(GetParam().text, kDefault, &error);
    ASSERT_TRUE(address) << error;
    const DatabaseAddress& e = GetParam().expected;
    EXPECT_EQ(address->driver, e.driver);
    EXPECT_EQ(address->path, e.path);
    EXPECT_EQ(address->host, e.host);
    EXPECT_EQ(address->port, e.port);
    EXPECT_EQ(address->user, e.user);
    EXPECT_EQ(address->database, e.database);
    EXPECT_EQ(address->options, e.options);
}

// Some rows trace several rules at once. In h/d?sslmode=disable&&port=7&sslmode=require the empty
// piece between the two & is skipped, port=7 goes to the port field instead of the options, and
// the later sslmode replaces the earlier one, which leaves a single option. A dbname in the query
// likewise gives the database when the path is only a slash. Percent signs are decoded after the
// text is split: %2Ftmp%2Fdir becomes the host /tmp/dir and does not start the database name.
INSTANTIATE_TEST_SUITE_P(
    Texts, AcceptedAddress,
    ::testing::Values(
        Accepted{"", Sqlite(kDefault)}, Accepted{" \t\n", Sqlite(kDefault)},
        Accepted{"/var/lib/k/results.sqlite", Sqlite("/var/lib/k/results.sqlite")},
        Accepted{"  rel/results.db \n", Sqlite("rel/results.db")},
        // Not a connection keyword before the =, so a file name.
        Accepted{"foo=bar.sqlite", Sqlite("foo=bar.sqlite")},
        Accepted{"/data/host=x", Sqlite("/data/host=x")},
        Accepted{"postgresql://me@db.example:5433/bench",
                 Postgres("db.example", 5433, "me", "bench")},
        Accepted{"postgres://db.example/bench", Postgres("db.example", 0, "", "bench")},
        Accepted{"PostgreSQL://h/d", Postgres("h", 0, "", "d")},
        Accepted{"postgresql://", Postgres("", 0, "", "")},
        Accepted{"postgresql:///bench?host=/tmp/dir", Postgres("/tmp/dir", 0, "", "bench")},
        Accepted{"postgresql://%2Ftmp%2Fdir:5999/bench", Postgres("/tmp/dir", 5999, "", "bench")},
        Accepted{"postgresql://[::1]:5432/x", Postgres("::1", 5432, "", "x")},
        Accepted{"postgresql://[fe80::1%25eth0]/x", Postgres("fe80::1%eth0", 0, "", "x")},
        Accepted{"postgresql://u%40corp@h/d%20b", Postgres("h", 0, "u@corp", "d b")},
        Accepted{"postgresql://h:/d", Postgres("h", 0, "", "d")},
        Accepted{"postgresql://h/d?sslmode=require&connect_timeout=5&application_name=k%26b",
                 Postgres("h", 0, "", "d",
                          {{"sslmode", "require"},
                           {"connect_timeout", "5"},
                           {"application_name", "k&b"}})},
        Accepted{"postgresql://h/d?sslmode=disable&&port=7&sslmode=require",
                 Postgres("h", 7, "", "d", {{"sslmode", "require"}})},
        Accepted{"postgresql://h/?dbname=other&user=x", Postgres("h", 0, "x", "other")},
        Accepted{"host=/tmp/dir dbname=kestrix user=me port=5999",
                 Postgres("/tmp/dir", 5999, "me", "kestrix")},
        Accepted{"  host = /tmp/dir   dbname = 'my db' ", Postgres("/tmp/dir", 0, "", "my db")},
        Accepted{"dbname='it\\'s' user=a\\ b", Postgres("", 0, "a b", "it's")},
        Accepted{"dbname=''", Postgres("", 0, "", "")},
        Accepted{"host=h sslmode=verify-full passfile=/home/me/.pgpass",
                 Postgres("h", 0, "", "",
                          {{"sslmode", "verify-full"}, {"passfile", "/home/me/.pgpass"}})}));

// The reason is matched as a substring, so the wording around it can change without touching the
// table.
struct Refused {
    const char* text;
    const char* reason;  // a part of the error text
};

class RefusedAddress : public ::testing::TestWithParam<Refused> {};

// The search for "secret" has force only in rows whose text contains that word; in the others it
// passes by itself.
TEST_P(RefusedAddress, SaysWhy) {
    std::string error;
    EXPECT_FALSE(ParseDatabaseAddress(GetParam().text, kDefault, &error));
    EXPECT_NE(error.find(GetParam().reason), std::string::npos) << error;
    // No refusal repeats a secret it was given.
    EXPECT_EQ(error.find("secret"), std::string::npos) << error;
}

// The address forms share one set of rules. A comma is found after decoding, so h1%2Ch2 is refused
// like h1,h2, in the host place and in the query alike. An empty password, as in me:@h, is refused
// as a password too. A written port=0 is refused although 0 is the parsed value for no port, so
// the two cases do not mix.
INSTANTIATE_TEST_SUITE_P(
    Texts, RefusedAddress,
    ::testing::Values(
        Refused{"postgresql://me:secret@h/d", "a password is not accepted"},
        Refused{"postgresql://me:@h/d", "a password is not accepted"},
        Refused{"postgresql://me:p@ss@h/d", "a password is not accepted"},
        Refused{"postgresql://h/d?password=secret", "a password is not accepted"},
        Refused{"host=h password=secret", "a password is not accepted"},
        Refused{"password = 'secret' host=h", "a password is not accepted"},
        Refused{"host=h sslpassword=secret", "a password is not accepted"},
        Refused{"postgresql://h1,h2/d", "several servers"},
        Refused{"postgresql://h1%2ch2/d", "several servers"},
        Refused{"postgresql://h1%2Ch2/d", "several servers"},
        Refused{"postgresql:///d?host=h1%2Ch2", "several servers"},
        Refused{"host=h1,h2", "several servers"}, Refused{"postgresql://h:99999/d", "port"},
        Refused{"postgresql://h:5x/d", "port"}, Refused{"port=0 host=h", "port"},
        Refused{"postgresql://h/d?frobnicate=1", "\"frobnicate\" is not a connection setting"},
        Refused{"host=h bogus=1", "\"bogus\" is not a connection setting"},
        Refused{"postgresql://h/d%zz", "two hexadecimal digits"},
        Refused{"postgresql://h/d%2", "two hexadecimal digits"},
        Refused{"postgresql://h/d%00x", "zero byte"}, Refused{"dbname='unterminated", "has no end"},
        Refused{"host=h dbname", "not followed by ="}, Refused{"postgresql://[::1/d", "has no ]"},
        Refused{"postgresql://[::1]x/d", "followed by other text"},
        Refused{"postgresql://h/d?sslmode", "has no ="},
        Refused{"postgresql://h/d?application_name=a%3Bb", "semicolon"}));

// The default path is empty here, as DefaultDatabasePath returns it when both folders are empty.
// With nothing to fall back on, the parser must fail instead of giving an address with an empty
// path.
TEST(DatabaseAddress, WithNoDefaultPlaceAnEmptyTextIsRefused) {
    std::string error;
    EXPECT_FALSE(ParseDatabaseAddress("", "", &error));
    EXPECT_NE(error.find("neither XDG_DATA_HOME nor HOME"), std::string::npos) << error;
}

TEST(DatabaseAddress, AZeroByteIsRefused) {
    std::string error;
    // The length is passed because the constructor without it stops at the zero byte and would
    // give the valid path /tmp/a. Eight counts the zero and the b after it.
    EXPECT_FALSE(ParseDatabaseAddress(std::string("/tmp/a\0b", 8), kDefault, &error));
    EXPECT_NE(error.find("zero byte"), std::string::npos) << error;
}

// An absolute xdg wins and loses its trailing slashes; a relative or empty one is passed over for
// home with .local/share added. The row with "/" shows that stripping leaves one slash before
// kestrix, not two and not none.
TEST(DatabaseAddress, DefaultFileFollowsTheDataFolder) {
    struct Case {
        const char* xdg;
        const char* home;
        const char* path;
    } cases[] = {
        {"/x/data", "/home/u", "/x/data/kestrix/results.sqlite"},
        {"/x/data//", "/home/u", "/x/data/kestrix/results.sqlite"},
        {"relative/data", "/home/u", "/home/u/.local/share/kestrix/results.sqlite"},
        {"", "/home/u/", "/home/u/.local/share/kestrix/results.sqlite"},
        {"/", "/home/u", "/kestrix/results.sqlite"},
        {"", "", ""},
    };
    // The two inputs are printed on failure because every case fails at this same line.
    for (const Case& c : cases)
        EXPECT_EQ(history::DefaultDatabasePath(c.xdg, c.home), c.path) << c.xdg << " " << c.home;
}

// Parts that were not given are left out: port 0 and an empty user add no words, and an empty host
// or database is told as the default one.
TEST(DatabaseAddress, DescriptionNamesTheDatabaseAndNoMore) {
    EXPECT_EQ(history::DescribeAddress(Sqlite("/a/b.sqlite")), "/a/b.sqlite");
    EXPECT_EQ(history::DescribeAddress(Postgres("/tmp/dir", 5999, "me", "bench")),
              "\"bench\" on the PostgreSQL server /tmp/dir port 5999 as user \"me\"");
    EXPECT_EQ(history::DescribeAddress(Postgres("", 0, "", "")),
              "(the default database) on the default PostgreSQL server");
}

}  // namespace
