// The results database's operations on a Qt SQL connection: open and migrate, store a
// run in one transaction, list, show and compare. Every value goes in as a bound value.
#include "main/history/results_database.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <atomic>
#include <cmath>
#include <limits>

#include "main/history/database_errors.h"
#include "main/history/schema.h"
#include "main/history/sql_transaction.h"
#include "main/history/whole_number.h"

namespace history {

namespace {

// Qt keeps its connections in a registry for the whole process, keyed by name, and adding a name
// twice drops the earlier connection. Each opening takes the next number for its name; the count
// never goes back, and being atomic it gives two threads different numbers.
std::atomic<int> connection_count{0};

// A text as a bound value: never a null QString, which the drivers would bind as NULL.
QVariant Text(const std::string& text) {
    QString value = QString::fromStdString(text);
    if (value.isNull()) value = QStringLiteral("");
    return value;
}

// A NULL column comes back as an empty text, so NULL and '' read alike.
std::string TextOf(const QVariant& value) {
    return value.toString().toStdString();
}

// A null that still has the type double: isNull() is true for it, and the drivers bind it as NULL.
QVariant NullReal() {
    return QVariant(QMetaType::fromType<double>());
}

// A NaN goes in as NULL, the only form SQLite keeps it in.
QVariant Real(double value) {
    return std::isnan(value) ? NullReal() : QVariant(value);
}

// An absent value and a present NaN both end as NULL, so both come back as nullopt from
// OptionalRealOf.
QVariant Real(const std::optional<double>& value) {
    return value ? Real(*value) : NullReal();
}

// A real column as it came back: NULL, or a text that is no number (SQLite keeps what
// it is given), is NaN.
double RealOf(const QVariant& value) {
    bool ok = false;
    // For NULL the conversion is skipped and `ok` stays false, so the 0.0 here is never returned.
    const double number = value.isNull() ? 0.0 : value.toDouble(&ok);
    return ok ? number : std::numeric_limits<double>::quiet_NaN();
}

// Only NULL counts as absent. A text that is no number comes back as a present NaN, so a caller
// that tests has_value() must still expect one.
std::optional<double> OptionalRealOf(const QVariant& value) {
    if (value.isNull()) return std::nullopt;
    return RealOf(value);
}

// An integer column as it came back. A database shared with other machines may hold any
// value there; a real or a number outside Int's range, or a text that is no number,
// reads as `otherwise`.
template <typename Int>
Int IntegerOf(const QVariant& value, Int otherwise = 0) {
    // A real is taken aside first because toLongLong would round it and report success: 2.7 would
    // read as 3.
    if (value.typeId() == QMetaType::Double)
        return WholeNumber<Int>(value.toDouble()).value_or(otherwise);
    bool ok = false;
    const qlonglong number = value.toLongLong(&ok);
    // The range is checked on the 64-bit value before it is narrowed: for int, 3000000000 is over
    // 2147483647 and gives `otherwise`, where the cast alone would wrap to -1294967296.
    if (!ok || number < std::numeric_limits<Int>::min() || number > std::numeric_limits<Int>::max())
        return otherwise;
    return static_cast<Int>(number);
}

// A libpq value in single quotes, its backslashes and quotes escaped.
QString Quoted(const std::string& value) {
    QString text = QString::fromStdString(value);
    // Backslashes are doubled first; the other way round, the backslash put before a quote would
    // itself be doubled and the quote would end the value. The text it's becomes 'it\'s'.
    text.replace('\\', "\\\\").replace('\'', "\\'");
    return "'" + text + "'";
}

// Builds the option text in the form Qt's connect options take, parts separated by semicolons: the
// address's own options in their order, then a default for each of two keywords the user did not
// give. With only sslmode=require it gives
// sslmode='require';connect_timeout=10;fallback_application_name=kestrix.
QString PostgresOptions(const DatabaseAddress& address) {
    QStringList parts;
    bool timeout = false, name = false;
    for (const auto& [key, value] : address.options) {
        parts << QString::fromStdString(key) + "=" + Quoted(value);
        timeout = timeout || key == "connect_timeout";
        name = name || key == "fallback_application_name";
    }
    // A server that does not answer is given up after a while rather than waited on.
    if (!timeout) parts << "connect_timeout=10";
    // libpq uses the fallback name only where no application_name is set, so one the user gives in
    // the options or the environment still wins.
    if (!name) parts << "fallback_application_name=kestrix";
    return parts.join(';');
}

// A folder that exists and that this program may not write into (its modes, or a
// read-only filesystem, which stops root too).
bool ReadOnlyFolder(const QString& folder) {
    const QFileInfo info(folder);
    // False for a folder that does not exist as well, so false does not mean that a file can be
    // made there.
    return info.isDir() && !info.isWritable();
}

// Creates the folder of a SQLite file and any missing folder above it, each for this
// user only (mode 0700); folders that exist are left as they are.
bool MakeFolderFor(const QString& file, SqlFailure* failure) {
    // The absolute path makes a bare name such as results.sqlite resolve against the current
    // directory, so the walk upwards meets real folders.
    QString folder = QFileInfo(file).absolutePath();
    QStringList missing;
    // Walks up to the nearest path that exists, putting each missing one in front so that parents
    // are made before children. If only /home/u exists, the folder /home/u/a/b gives the list
    // /home/u/a, /home/u/a/b.
    while (!QFileInfo::exists(folder)) {
        missing.prepend(folder);
        const QString parent = QFileInfo(folder).path();
        // The root is its own parent; without this stop the walk would not end if even the root
        // were reported missing.
        if (parent == folder) break;
        folder = parent;
    }
    const QFile::Permissions owner_only = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    for (const QString& path : missing) {
        // mkdir also fails when another program made the folder since the walk above; a folder
        // that is there now is as good as one made here.
        if (QDir().mkdir(path, owner_only) || QFileInfo(path).isDir()) continue;
        const QString parent = QFileInfo(path).path();
        // The parent exists by now, found by the walk or made in the turn before, so its
        // permissions can tell a read-only place from another failure. Folders already made in
        // earlier turns stay.
        if (ReadOnlyFolder(parent))
            *failure = {"creating its folder",
                        {},
                        "the folder " + parent.toStdString() + " cannot be written",
                        FailureKind::ReadOnly};
        else
            *failure = {
                "creating its folder", {}, "cannot create the folder " + path.toStdString()};
        return false;
    }
    // The walk stops at anything that exists, a plain file too. With a file named data, the path
    // data/results.sqlite leaves nothing missing and gets as far as this check.
    const QString made = QFileInfo(file).absolutePath();
    if (!QFileInfo(made).isDir()) {
        *failure = {"creating its folder", {}, made.toStdString() + " is not a folder"};
        return false;
    }
    // SQLite would say only that it cannot open a file it may not create.
    if (!QFileInfo::exists(file) && ReadOnlyFolder(made)) {
        *failure = {"creating it",
                    {},
                    "the folder " + made.toStdString() + " cannot be written",
                    FailureKind::ReadOnly};
        return false;
    }
    return true;
}

// One list serves both the INSERT in Store and the SELECT in Show, which match it by position: the
// `values` array there and the indexes 0 to 24 here must keep this order. A new column has to be
// added in all three places and counted in kRunColumnCount.
const char* kRunColumns =
    "utc_ms, host, program_version, manufacturer, model, speed, memory, cache, os,"
    " video_adapter, video_memory, video_memory_kind, disk1_name, disk1_kind, disk2_name,"
    " disk2_kind, test_length, threading, processor_count, processor_name, overall_index,"
    " integer_index, float_index, video_total, report";
// Sizes both the placeholders and the array of values in Store. An array with too many entries
// does not compile, but one with too few does, and its tail is filled with invalid variants.
constexpr int kRunColumnCount = 25;

// Ten columns, without run_id. Store puts run_id in front and so binds eleven values; Show selects
// only these and reads them at 0 to 9.
const char* kTestColumns =
    "kind, test_index, name, rate, unit, score, run_count, cached, uncached, duration_ms";

// Placeholders(3) gives "?, ?, ?".
QString Placeholders(int count) {
    QStringList marks;
    for (int i = 0; i < count; ++i) marks << "?";
    return marks.join(", ");
}

// The indexes follow the SELECT in List, not kRunColumns: the id comes first here, and 10 to 13
// are its subqueries. A change to either must be made in both.
RunSummary SummaryOf(const QSqlQuery& row) {
    RunSummary summary;
    summary.id = IntegerOf<qint64>(row.value(0));
    summary.utc_ms = IntegerOf<qint64>(row.value(1));
    summary.host = TextOf(row.value(2));
    summary.program_version = TextOf(row.value(3));
    // Any text other than "long" reads as a short test, and below any other than "multi" as
    // single-threaded; an unexpected value is not reported.
    summary.long_test = row.value(4).toString() == "long";
    summary.multi_threaded = row.value(5).toString() == "multi";
    summary.processor_count = IntegerOf<int>(row.value(6));
    summary.processor_name = TextOf(row.value(7));
    summary.overall_index = OptionalRealOf(row.value(8));
    summary.video_total = OptionalRealOf(row.value(9));
    summary.cpu_tests = IntegerOf<int>(row.value(10));
    summary.drives = IntegerOf<int>(row.value(11));
    summary.video_tests = IntegerOf<int>(row.value(12));
    // NULL, and so nullopt, when the run has no drive with a measured total.
    summary.disk_score = OptionalRealOf(row.value(13));
    return summary;
}

}  // namespace

// Owns one named entry in Qt's registry together with the handle to it. Queries made on `db` must
// be gone before this is destroyed, as Qt warns when a connection is removed while still in use.
struct ResultsDatabase::Connection {
    DatabaseAddress address;
    QString name;
    QSqlDatabase db;

    ~Connection() {
        // Open can give up before a driver or a name is set, so each step of the teardown checks
        // that there is something to undo.
        if (db.isValid()) db.close();
        db = QSqlDatabase();  // the last handle goes before the connection is removed
        if (!name.isEmpty()) QSqlDatabase::removeDatabase(name);
    }
    // A server's connection that is gone is why any step after it failed.
    std::string Failure(const std::string& step, const QSqlError& error,
                        const std::string& reason = {}) const {
        // With `kind` left empty, FailureText goes by the driver's report. For SQLite it stays
        // empty here; for a server it is set whenever the connection is not open, which outweighs
        // any code in `error`.
        std::optional<FailureKind> kind;
        if (address.driver == Driver::Postgres && !db.isOpen()) kind = FailureKind::Unreachable;
        return FailureText(address, {step, error, reason, kind});
    }
    // What every new connection is told first. SQLite checks the links from test rows to
    // runs only when asked; the server's notices ("... already exists, skipping") are for
    // its administrator, not the user.
    bool SetUp(std::string* error) {
        // Both settings belong to the connection and are not kept in the database, so they are
        // sent again after each reconnection, not just at the first opening.
        QSqlQuery setup(db);
        const bool sqlite = address.driver == Driver::Sqlite;
        if (setup.exec(sqlite ? "PRAGMA foreign_keys = ON" : "SET client_min_messages = warning"))
            return true;
        *error = Failure("opening it", setup.lastError());
        return false;
    }
    // Before a step: a connection the server dropped is made again, and where it cannot
    // be the step fails here, before Qt is given a statement for a closed connection
    // (which it refuses with a warning on standard error).
    bool Usable(const std::string& step, std::string* error) {
        // This asks only for the state known on this side and sends nothing to the server. A
        // connection lost without notice can pass here, and the step's own statement then reports
        // the failure.
        if (db.isOpen()) return true;
        if (!db.open()) {
            *error = FailureText(address, {step, db.lastError(), {}, FailureKind::Unreachable});
            return false;
        }
        // A remade connection gets its settings back but no schema migration; that is done once,
        // in Open.
        return SetUp(error);
    }
};

// A variable that is not set arrives as an empty text, the same as one set to nothing.
std::string DefaultDatabasePathFromEnvironment() {
    return DefaultDatabasePath(qEnvironmentVariable("XDG_DATA_HOME").toStdString(),
                               qEnvironmentVariable("HOME").toStdString());
}

// The connection must be non-null, open and migrated: the methods use it without a check, and Open
// makes the object only after those steps.
ResultsDatabase::ResultsDatabase(std::unique_ptr<Connection> connection)
    : connection_(std::move(connection)) {}

// Defined here because deleting the connection needs its full type, which only this source file
// has.
ResultsDatabase::~ResultsDatabase() = default;

// The reference is good only as long as this object lives.
const DatabaseAddress& ResultsDatabase::address() const {
    return connection_->address;
}

std::unique_ptr<ResultsDatabase> ResultsDatabase::Open(const std::string& address_text,
                                                       std::string* error) {
    std::string reason;
    const auto address =
        ParseDatabaseAddress(address_text, DefaultDatabasePathFromEnvironment(), &reason);
    // There is no address to describe yet, so this message is put together by hand rather than by
    // FailureText.
    if (!address) {
        *error = "The results database cannot be used: " + reason;
        return nullptr;
    }
    return Open(*address, error);
}

// A server is never missing in this sense; whether its database exists shows only on connecting.
bool ResultsDatabase::IsMissing(const DatabaseAddress& address) {
    return address.driver == Driver::Sqlite &&
           !QFileInfo::exists(QString::fromStdString(address.path));
}

// The checks that need no connection come first, then connecting, the settings and the migration.
// The connection is held by a unique_ptr throughout, so each early return also closes it and takes
// its name out of Qt's registry.
std::unique_ptr<ResultsDatabase> ResultsDatabase::Open(const DatabaseAddress& address,
                                                       std::string* error, int busy_timeout_ms,
                                                       Missing missing) {
    auto connection = std::make_unique<Connection>();
    Connection& c = *connection;
    c.address = address;
    const bool sqlite = address.driver == Driver::Sqlite;
    const QString driver = sqlite ? "QSQLITE" : "QPSQL";
    // Asked before addDatabase, which for an absent driver would only warn on standard error and
    // give an invalid handle.
    if (!QSqlDatabase::isDriverAvailable(driver)) {
        *error = c.Failure("opening it", {},
                           "the Qt SQL driver " + driver.toStdString() + " is not installed (" +
                               (sqlite ? "libqt6sql6-sqlite" : "libqt6sql6-psql") + ")");
        return nullptr;
    }
    const QString file = QString::fromStdString(address.path);
    const bool create = missing == Missing::Create;
    // Must come before the open below, since SQLite makes a missing file when it opens it, and a
    // mistyped path would then become a new, empty database.
    if (!create && IsMissing(address)) {
        *error = "no such results database: " + address.path;
        return nullptr;
    }
    SqlFailure folder_failure;
    if (sqlite && create && !MakeFolderFor(file, &folder_failure)) {
        *error = FailureText(address, folder_failure);
        return nullptr;
    }
    // A file this opening makes and leaves empty (a disk that filled while the schema
    // was made) is no database: it goes again, closed first. Not when another program's
    // lock is why: that program may be making its database in it.
    const bool new_file = sqlite && !QFileInfo::exists(file);
    // The text and the kind are worked out by the caller before this runs, because resetting the
    // connection leaves `c` dangling. `new_file` was likewise taken before the open, after which
    // the file would exist in either case.
    auto failed = [&](const std::string& text, FailureKind kind) {
        *error = text;
        if (!new_file || kind == FailureKind::Locked) return nullptr;
        connection.reset();
        const QFileInfo left(file);
        // Only a file without a single byte is removed; one that anything was written to stays.
        if (left.exists() && left.size() == 0) QFile::remove(file);
        return nullptr;
    };
    c.name = "kestrix-history-" + QString::number(++connection_count);
    c.db = QSqlDatabase::addDatabase(driver, c.name);
    if (sqlite) {
        c.db.setDatabaseName(file);
        // SQLite retries for this many milliseconds while another program holds a lock; after that
        // the step fails with a busy code, which is classed as Locked.
        c.db.setConnectOptions("QSQLITE_BUSY_TIMEOUT=" + QString::number(busy_timeout_ms));
    } else {
        if (!address.host.empty()) c.db.setHostName(QString::fromStdString(address.host));
        if (address.port != 0) c.db.setPort(address.port);
        if (!address.user.empty()) c.db.setUserName(QString::fromStdString(address.user));
        if (!address.database.empty())
            c.db.setDatabaseName(QString::fromStdString(address.database));
        c.db.setConnectOptions(PostgresOptions(address));
    }
    if (!c.db.open()) {
        const QSqlError why = c.db.lastError();
        // The kind is passed on its own because `failed` needs it to decide whether the file may
        // be removed.
        return failed(c.Failure("opening it", why), ClassifyFailure(address.driver, why));
    }
    if (std::string text; !c.SetUp(&text)) return failed(text, FailureKind::Other);
    SqlFailure failure;
    // Runs at every opening, before an object is handed out, so the other methods need not check
    // for the tables.
    if (!MigrateSchema(c.db, address.driver, kSchemaVersion, &failure))
        return failed(FailureText(address, failure), KindOf(address.driver, failure));
    return std::unique_ptr<ResultsDatabase>(new ResultsDatabase(std::move(connection)));
}

// Stores the run, its tests and its messages together or not at all: any return before Commit
// leaves the transaction to be rolled back. run.id is not read, as the database chooses the id, so
// storing the same run twice makes two runs.
std::optional<std::int64_t> ResultsDatabase::Store(const StoredRun& run, std::string* error) {
    Connection& c = *connection_;
    const std::string step = "storing the run";
    if (!c.Usable(step, error)) return std::nullopt;
    // The statements outlive the transaction, so a rollback comes before they are freed.
    QSqlQuery insert_run(c.db), insert_test(c.db), insert_message(c.db);
    WriteTransaction transaction(c.db, c.address.driver);
    if (!transaction.begun()) {
        *error = c.Failure(step, transaction.error());
        return std::nullopt;
    }

    // RETURNING hands back the new id from the insert itself, in the same way on both databases,
    // so the statement is read like a query below.
    if (!insert_run.prepare(QString("INSERT INTO runs (%1) VALUES (%2) RETURNING id")
                                .arg(kRunColumns, Placeholders(kRunColumnCount)))) {
        *error = c.Failure(step, insert_run.lastError());
        return std::nullopt;
    }
    const StoredMachine& m = run.machine;
    // In the order of kRunColumns, since the values are bound by position. The report goes in as
    // bytes, not text, so zero bytes and bytes that are not valid UTF-8 survive.
    const QVariant values[kRunColumnCount] = {
        QVariant(qint64(run.utc_ms)),
        Text(run.host),
        Text(run.program_version),
        Text(m.manufacturer),
        Text(m.model),
        Text(m.speed),
        Text(m.memory),
        Text(m.cache),
        Text(m.os),
        Text(m.video_adapter),
        Text(m.video_memory),
        m.video_memory_kind,
        Text(m.disk1_name),
        m.disk1_kind,
        Text(m.disk2_name),
        m.disk2_kind,
        Text(run.long_test ? "long" : "short"),
        Text(run.multi_threaded ? "multi" : "single"),
        run.processor_count,
        Text(run.processor_name),
        Real(run.overall_index),
        Real(run.integer_index),
        Real(run.float_index),
        Real(run.video_total),
        QByteArray(run.report.data(), qsizetype(run.report.size())),
    };
    for (const QVariant& value : values) insert_run.addBindValue(value);
    if (!insert_run.exec()) {
        *error = c.Failure(step, insert_run.lastError());
        return std::nullopt;
    }
    if (!insert_run.next()) {
        *error = c.Failure(step, insert_run.lastError(), "the database gave the run no id");
        return std::nullopt;
    }
    const qint64 id = insert_run.value(0).toLongLong();
    // Ends the statement while its returned row is still current, so that no insert is left in
    // progress when the transaction commits.
    insert_run.finish();

    // Prepared once and run for each test; the 11 is run_id and the ten columns of kTestColumns.
    if (!insert_test.prepare(QString("INSERT INTO run_tests (run_id, %1) VALUES (%2)")
                                 .arg(kTestColumns, Placeholders(11)))) {
        *error = c.Failure(step, insert_test.lastError());
        return std::nullopt;
    }
    for (const StoredTest& test : run.tests) {
        const QVariant row[11] = {
            id,
            Text(KindName(test.kind)),
            test.index,
            Text(test.name),
            Real(test.rate),
            Text(test.unit),
            Real(test.score),
            test.runs,
            Real(test.cached),
            Real(test.uncached),
            Real(test.duration_ms),
        };
        // Binding by position replaces all eleven values in each turn, so nothing carries over
        // from the test before.
        for (int i = 0; i < 11; ++i) insert_test.bindValue(i, row[i]);
        if (!insert_test.exec()) {
            *error = c.Failure(step, insert_test.lastError());
            return std::nullopt;
        }
    }
    if (!insert_message.prepare(
            "INSERT INTO run_messages (run_id, seq, caption, message_text) VALUES (?, ?, ?, ?)")) {
        *error = c.Failure(step, insert_message.lastError());
        return std::nullopt;
    }
    for (std::size_t i = 0; i < run.messages.size(); ++i) {
        insert_message.bindValue(0, id);
        // The place in the vector is stored as seq, from 0, and Show sorts by it to give the
        // messages back in the same order.
        insert_message.bindValue(1, int(i));
        insert_message.bindValue(2, Text(run.messages[i].caption));
        insert_message.bindValue(3, Text(run.messages[i].text));
        if (!insert_message.exec()) {
            *error = c.Failure(step, insert_message.lastError());
            return std::nullopt;
        }
    }
    // The id is returned only once the commit has succeeded; until then it names a row that may
    // yet be rolled back.
    if (!transaction.Commit()) {
        *error = c.Failure(step, transaction.error());
        return std::nullopt;
    }
    return id;
}

// An empty host lists the runs of every host, and a limit of 0 or less lists them all. No matching
// run gives an empty list; nullopt is kept for failures.
std::optional<std::vector<RunSummary>> ResultsDatabase::List(const std::string& host, int limit,
                                                             std::string* error) {
    Connection& c = *connection_;
    if (!c.Usable("listing the runs", error)) return std::nullopt;
    // The counts are subqueries rather than joins, so each run stays one row and a run without
    // tests is still listed, with zeros.
    QString sql =
        "SELECT id, utc_ms, host, program_version, test_length, threading, processor_count,"
        " processor_name, overall_index, video_total,"
        " (SELECT COUNT(*) FROM run_tests t WHERE t.run_id = runs.id AND t.kind = 'cpu'),"
        " (SELECT COUNT(*) FROM run_tests t WHERE t.run_id = runs.id AND t.kind = 'disk'),"
        " (SELECT COUNT(*) FROM run_tests t WHERE t.run_id = runs.id AND t.kind = 'video'),"
        // The first drive with a measured total (a NaN is kept as NULL), as DiskScoreOf.
        " (SELECT t.score FROM run_tests t WHERE t.run_id = runs.id AND t.kind = 'disk'"
        " AND t.score IS NOT NULL ORDER BY t.test_index LIMIT 1)"
        " FROM runs";
    if (!host.empty()) sql += " WHERE host = ?";
    // Runs stored with the same millisecond are ordered by id, the higher first, so the order, and
    // what a limit cuts off, does not vary between calls.
    sql += " ORDER BY utc_ms DESC, id DESC";
    if (limit > 0) sql += " LIMIT ?";
    QSqlQuery query(c.db);
    // Rows are read once, front to back, so Qt need not keep those already passed. It has to be
    // set before the query is run.
    query.setForwardOnly(true);
    const bool prepared = query.prepare(sql);
    // Bound under the same conditions, and in the same order, as the question marks were added:
    // with a host and a limit of 5 the host is the first and 5 the second.
    if (!host.empty()) query.addBindValue(Text(host));
    if (limit > 0) query.addBindValue(limit);
    if (!prepared || !query.exec()) {
        *error = c.Failure("listing the runs", query.lastError());
        return std::nullopt;
    }
    std::vector<RunSummary> runs;
    while (query.next()) runs.push_back(SummaryOf(query));
    // next() returns false at the end and on an error alike. Without this check a listing that
    // broke off halfway would pass for a complete one.
    if (query.lastError().type() != QSqlError::NoError) {
        *error = c.Failure("listing the runs", query.lastError());
        return std::nullopt;
    }
    return runs;
}

std::optional<StoredRun> ResultsDatabase::Show(std::int64_t id, std::string* error) {
    Connection& c = *connection_;
    const std::string step = "reading run " + std::to_string(id);
    if (!c.Usable(step, error)) return std::nullopt;
    QSqlQuery query(c.db);
    query.setForwardOnly(true);
    const bool prepared =
        query.prepare(QString("SELECT %1 FROM runs WHERE id = ?").arg(kRunColumns));
    query.addBindValue(qint64(id));
    if (!prepared || !query.exec()) {
        *error = c.Failure(step, query.lastError());
        return std::nullopt;
    }
    // No row can mean a failed read or an id that is not there; only the first has a driver error
    // to report.
    if (!query.next()) {
        *error = query.lastError().type() != QSqlError::NoError
                     ? c.Failure(step, query.lastError())
                     : "The results database " + DescribeAddress(c.address) + " holds no run " +
                           std::to_string(id);
        return std::nullopt;
    }
    StoredRun run;
    run.id = id;
    // kRunColumns does not hold the id, so utc_ms is at 0 and each index up to the processor's
    // differs from the one in SummaryOf.
    run.utc_ms = IntegerOf<qint64>(query.value(0));
    run.host = TextOf(query.value(1));
    run.program_version = TextOf(query.value(2));
    StoredMachine& m = run.machine;
    m.manufacturer = TextOf(query.value(3));
    m.model = TextOf(query.value(4));
    m.speed = TextOf(query.value(5));
    m.memory = TextOf(query.value(6));
    m.cache = TextOf(query.value(7));
    m.os = TextOf(query.value(8));
    m.video_adapter = TextOf(query.value(9));
    m.video_memory = TextOf(query.value(10));
    m.video_memory_kind = IntegerOf<int>(query.value(11));
    m.disk1_name = TextOf(query.value(12));
    m.disk1_kind = IntegerOf<int>(query.value(13));
    m.disk2_name = TextOf(query.value(14));
    m.disk2_kind = IntegerOf<int>(query.value(15));
    run.long_test = query.value(16).toString() == "long";
    run.multi_threaded = query.value(17).toString() == "multi";
    run.processor_count = IntegerOf<int>(query.value(18));
    run.processor_name = TextOf(query.value(19));
    run.overall_index = OptionalRealOf(query.value(20));
    run.integer_index = OptionalRealOf(query.value(21));
    run.float_index = OptionalRealOf(query.value(22));
    run.video_total = OptionalRealOf(query.value(23));
    const QByteArray report = query.value(24).toByteArray();
    // Assigned with its length, so a zero byte inside the report does not cut it short.
    run.report.assign(report.constData(), std::size_t(report.size()));
    query.finish();

    QSqlQuery tests(c.db);
    tests.setForwardOnly(true);
    // Sorts by kind before index, cpu, disk, then the rest, so a disk test with index 0 still
    // comes after a cpu test with index 7.
    const bool tests_prepared =
        tests.prepare(QString("SELECT %1 FROM run_tests WHERE run_id = ? ORDER BY"
                              " CASE kind WHEN 'cpu' THEN 0 WHEN 'disk' THEN 1 ELSE 2 END,"
                              " test_index")
                          .arg(kTestColumns));
    tests.addBindValue(qint64(id));
    if (!tests_prepared || !tests.exec()) {
        *error = c.Failure(step, tests.lastError());
        return std::nullopt;
    }
    while (tests.next()) {
        StoredTest test;
        const auto kind = KindFromName(TextOf(tests.value(0)));
        // One row of an unknown kind fails the whole read, so the caller never gets a run with
        // tests silently left out.
        if (!kind) {
            *error = c.Failure(step, {}, "a test row of an unknown kind");
            return std::nullopt;
        }
        test.kind = *kind;
        test.index = IntegerOf<int>(tests.value(1), -1);  // no test's
        test.name = TextOf(tests.value(2));
        // A NULL rate or score becomes NaN, undoing what Real did in Store; the three optional
        // figures below become nullopt instead.
        test.rate = RealOf(tests.value(3));
        test.unit = TextOf(tests.value(4));
        test.score = RealOf(tests.value(5));
        test.runs = IntegerOf<int>(tests.value(6));
        test.cached = OptionalRealOf(tests.value(7));
        test.uncached = OptionalRealOf(tests.value(8));
        test.duration_ms = OptionalRealOf(tests.value(9));
        run.tests.push_back(std::move(test));
    }
    if (tests.lastError().type() != QSqlError::NoError) {
        *error = c.Failure(step, tests.lastError());
        return std::nullopt;
    }

    QSqlQuery messages(c.db);
    messages.setForwardOnly(true);
    const bool messages_prepared = messages.prepare(
        "SELECT caption, message_text FROM run_messages WHERE run_id = ? ORDER BY seq");
    messages.addBindValue(qint64(id));
    if (!messages_prepared || !messages.exec()) {
        *error = c.Failure(step, messages.lastError());
        return std::nullopt;
    }
    while (messages.next())
        run.messages.push_back({TextOf(messages.value(0)), TextOf(messages.value(1))});
    return run;
}

// Reads both runs in full and leaves the matching to CompareTests, with `first` on the left. If
// the first cannot be read the second is not tried, and the error is the one Show wrote, which
// names the run.
std::optional<std::vector<ComparedTest>> ResultsDatabase::Compare(std::int64_t first,
                                                                  std::int64_t second,
                                                                  std::string* error) {
    const auto a = Show(first, error);
    if (!a) return std::nullopt;
    const auto b = Show(second, error);
    if (!b) return std::nullopt;
    return CompareTests(a->tests, b->tests);
}

}  // namespace history
