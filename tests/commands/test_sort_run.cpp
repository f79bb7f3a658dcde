// The sort's rows without a window: what the host is told, and the summary it shows at the end.
#include "commands/sort_run.h"
#include "tests/support/files.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace brelk;

namespace {

// A host that sorts by extension, copies, and cancels the file named `cancelled` in its
// "progress window".
class RecordingHost : public SortHost, public TransferObserver {
public:
    void serviceEvents() override {}
    bool stopRequested() const override { return false; }
    void showProgress(int) override {}
    void showSource(const std::string&) override {}
    SortRule rule() const override { return SortRule::Extension; }
    bool monthLevel() const override { return false; }
    bool dayLevel() const override { return false; }
    TransferMode mode() const override { return TransferMode::Copy; }
    bool skipIdentical() const override { return false; }
    TransferObserver* observer() override { return this; }
    void reportFailure(const std::string& source, const brelk::Failure& failure) override {
        failures.push_back(source + ": " + failure.describe());
    }

    void begin(const std::string& source, std::uint64_t) override { current = source; }
    bool progress(std::uint64_t, std::uint64_t) override {
        return current.size() < cancelled.size() ||
               current.compare(current.size() - cancelled.size(), cancelled.size(), cancelled) != 0;
    }
    void end() override {}

    std::string cancelled;
    std::string current;
    std::vector<std::string> failures;
};

} // namespace

class TestSortRun : public QObject {
    Q_OBJECT
private slots:
    void cancelInTheProgressWindowSkipsThatFileWithoutABox();
    void summaryText_data();
    void summaryText();
};

void TestSortRun::cancelInTheProgressWindowSkipsThatFileWithoutABox() {
    const testing::TestTree root;
    const std::string from = root.path("from");
    const std::string to = root.path("to/");
    QVERIFY(testing::makeFolders(from));
    ResultsList list;
    list.setRowCount(4);
    int row = 1;
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) {
        QVERIFY(testing::writeFile(from + "/" + name, "data"));
        list.setCell(ResultsList::Path, row, from + "/" + name);
        list.setCell(ResultsList::Extension, row, "jpg");
        ++row;
    }
    RecordingHost host;
    host.cancelled = "/b.jpg";
    const Result<SortSummary> sorted = runSortRows(list, 4, to, DateSettings{}, host);
    QVERIFY(sorted.ok() && sorted.value().completed);
    QCOMPARE(host.failures, std::vector<std::string>{});
    QVERIFY(QFile::exists(QString::fromStdString(to + "jpg/a.jpg")));
    QVERIFY(!QFile::exists(QString::fromStdString(to + "jpg/b.jpg")));
    QVERIFY(QFile::exists(QString::fromStdString(to + "jpg/c.jpg")));
    QCOMPARE(QDir(QString::fromStdString(to + "jpg"))
                 .entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot)
                 .size(),
             2); // no temporary left of the cancelled one
}

void TestSortRun::summaryText_data() {
    QTest::addColumn<int>("identical");
    QTest::addColumn<int>("undated");
    QTest::addColumn<QString>("text");
    QTest::newRow("nothing to say") << 0 << 0 << "";
    QTest::newRow("skipped") << 240 << 0 << "Пропущено одинаковых: 240";
    QTest::newRow("one undated") << 0 << 1
                                 << "Дата съёмки не найдена у 1 файла: взята дата изменения";
    QTest::newRow("twelve undated")
        << 0 << 12 << "Дата съёмки не найдена у 12 файлов: взята дата изменения";
    QTest::newRow("eleven undated")
        << 0 << 11 << "Дата съёмки не найдена у 11 файлов: взята дата изменения";
    QTest::newRow("twenty-one undated")
        << 0 << 21 << "Дата съёмки не найдена у 21 файла: взята дата изменения";
    QTest::newRow("both") << 3 << 2
                          << "Пропущено одинаковых: 3; Дата съёмки не найдена у 2 файлов: взята "
                             "дата изменения";
}

void TestSortRun::summaryText() {
    QFETCH(int, identical);
    QFETCH(int, undated);
    QFETCH(QString, text);
    SortSummary summary;
    summary.identical = identical;
    summary.undated = undated;
    QCOMPARE(QString::fromStdString(sortSummaryText(summary)), text);
}

QTEST_GUILESS_MAIN(TestSortRun)
#include "test_sort_run.moc"
