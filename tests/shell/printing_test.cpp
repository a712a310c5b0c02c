// Printing the results text to a PDF file and reading the pages back.
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "main/shell/print_text.h"
#include "shell_tests.h"

namespace kxtest {

// Prints report lines to PDF files in a temporary directory and reads them back with the command
// line tools pdftotext and pdfinfo, so that the checks cover what a reader of the file gets. Print
// builds a document of a chosen length and returns the page count reported by PrintTextFile, while
// Run fetches a tool's output. Tests that need a tool are skipped when the check for it fails. The
// painter must be ended before a tool opens the PDF, since that completes the file.
class PrintingTest : public QObject {
    Q_OBJECT

    QString Run(const QString& program, const QStringList& args) {
        QProcess p;
        p.start(program, args);
        // A program that cannot be started, or takes longer than 30 seconds, gives a null string,
        // which callers can tell apart with isNull.
        if (!p.waitForFinished(30000)) return {};
        return QString::fromUtf8(p.readAllStandardOutput());
    }
    // Prints n lines; returns the pages begun and leaves the PDF at `path`.
    int Print(const QString& path, int n, const QDateTime& when, kx::PrintLayout* layout) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        QPainter painter(&printer);
        *layout = kx::LayoutFor(printer, painter.font());
        // A negative n asks for a length relative to the page, which is known only once the layout
        // is computed. If LinesPerPage were 60, -1 would give 58 lines, exactly one full page, and
        // -2 would give 59, one line too many.
        const int count = n < 0 ? layout->LinesPerPage - 2 + (-n - 1) : n;
        std::vector<std::string> lines;
        // Each line carries a tab on purpose: PrintTextFile works on this vector, and the loop
        // after printing checks that the tabs are gone from it.
        for (int i = 0; i < count; ++i) lines.push_back("line\t" + std::to_string(i));
        int pages =
            kx::PrintTextFile(printer, painter, lines, "report.bmf", when, [] { return true; });
        painter.end();
        for (const std::string& line : lines) EXPECT_TAB_FREE(line);
        return pages;
    }
    // QVERIFY returns from the enclosing function without a value when it fails, so it cannot
    // stand in Print, which returns an int. A failure here marks the test as failed, but Print
    // carries on.
    static void EXPECT_TAB_FREE(const std::string& line) {
        QVERIFY(line.find('\t') == std::string::npos);
    }

  private slots:
    void headerNamesTheFileDateAndTime() {
        // The date is given as year, month, day and printed as month/day/two-digit year. The
        // single-digit parts show that zeros are filled in, as in 09:05:02.
        const QDateTime when(QDate(2026, 3, 7), QTime(9, 5, 2));
        QCOMPARE(kx::PageHeaderText("Kestrix", when), QString("Kestrix, 03/07/26, 09:05:02"));
    }

    void thePdfsTextIsTheReportsTextWithoutLigatures() {
        if (QProcess::execute("which", {"pdftotext"}) != 0) QSKIP("pdftotext is not installed");
        QTemporaryDir dir;
        const QString pdf = dir.filePath("ligatures.pdf");
        // Pairs a font joins into one glyph unless told not to: fi, fl, ff, ffi.
        const QString file = "/home/office files/fluffy affinity.bmf";
        const QDateTime when(QDate(2026, 1, 5), QTime(17, 8, 9));
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        QPainter painter(&printer);
        std::vector<std::string> lines{
            "Total Disk I/O performance for drive /srv/files is: 12 Megabytes/sec."};
        // The expected text is copied before printing because PrintTextFile may change the lines
        // it is given.
        const std::vector<std::string> printed = lines;
        kx::PrintTextFile(printer, painter, lines, file, when, [] { return true; });
        painter.end();
        QStringList text = Run("pdftotext", {pdf, "-"}).split('\n', Qt::SkipEmptyParts);
        for (QString& line : text) line = line.trimmed();
        text.removeAll("\f");
        // Guards the two index accesses below: the header must come first and the report line
        // second.
        QVERIFY2(text.size() >= 2, qPrintable(text.join('|')));
        QCOMPARE(text[0], QString("/home/office files/fluffy affinity.bmf, 01/05/26, 17:08:09"));
        QCOMPARE(text[1], QString::fromStdString(printed[0]));
    }

    void aFullPageThenOneMoreLineStartsASecondPageWithItsHeader() {
        if (Run("pdfinfo", {"-v"}).isNull() && QProcess::execute("which", {"pdfinfo"}) != 0)
            QSKIP("pdfinfo is not installed");
        QTemporaryDir dir;
        const QDateTime when(QDate(2026, 12, 22), QTime(4, 30, 0));
        kx::PrintLayout layout{};
        struct Case {
            int lines;  // negative: LinesPerPage - 2 + (-lines - 1)
            // The three cases are a page filled exactly, the same page with one line more, and a
            // single line.
            int pages;
        } cases[] = {{-1, 1}, {-2, 2}, {1, 1}};
        for (const Case& c : cases) {
            const QString pdf = dir.filePath(QString("p%1.pdf").arg(c.lines));
            QCOMPARE(Print(pdf, c.lines, when, &layout), c.pages);
            const QString info = Run("pdfinfo", {pdf});
            // The line break in the pattern ends the number, so an expected 1 does not match a
            // count such as 12.
            QVERIFY2(info.contains(QRegularExpression(QString("Pages:\\s+%1\\n").arg(c.pages))),
                     qPrintable(info));
            const QString text = Run("pdftotext", {"-layout", pdf, "-"});
            // The header must appear once per page, which also proves that the second page has its
            // own.
            QCOMPARE(text.count("report.bmf, 12/22/26, 04:30:00"), c.pages);
            QVERIFY(text.contains("line 0"));
        }
        // Keeps the relative cases meaningful: with a tiny page, LinesPerPage - 2 would leave
        // hardly any lines to fill it.
        QVERIFY(layout.LinesPerPage > 10);
    }
};

static RegisterShellTest<PrintingTest> registered;

}  // namespace kxtest

#include "printing_test.moc"
