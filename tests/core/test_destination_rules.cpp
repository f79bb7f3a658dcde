#include "core/destination_rules.h"

#include <QTest>

using namespace brelk;

namespace {

DateSettings russianDates() {
    DateSettings settings;
    settings.shortDatePattern = "dd.MM.yyyy";
    const char* names[] = {"Январь", "Февраль", "Март",     "Апрель",  "Май",    "Июнь",
                           "Июль",   "Август",  "Сентябрь", "Октябрь", "Ноябрь", "Декабрь"};
    for (std::size_t i = 0; i < 12; ++i) {
        settings.longMonthNames[i] = names[i];
    }
    return settings;
}

} // namespace

class TestDestinationRules : public QObject {
    Q_OBJECT
private slots:
    void normalise_data();
    void normalise();
    void dateFolder_data();
    void dateFolder();
    void dateFolderRejects_data();
    void dateFolderRejects();
    void destinationByRule_data();
    void destinationByRule();
};

void TestDestinationRules::normalise_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("no trailing separator") << "/home/u/Sort"
                                           << "/home/u/Sort/";
    QTest::newRow("runs collapsed") << "//home//u///Sort///"
                                    << "/home/u/Sort/";
    QTest::newRow("already normal") << "/Sort/"
                                    << "/Sort/";
    QTest::newRow("empty") << ""
                           << "/";
    QTest::newRow("relative") << "Sort"
                              << "Sort/";
}

void TestDestinationRules::normalise() {
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(QString::fromStdString(normaliseBase(text.toStdString())), expected);
}

void TestDestinationRules::dateFolder_data() {
    QTest::addColumn<bool>("month");
    QTest::addColumn<bool>("day");
    QTest::addColumn<QString>("expected");
    QTest::newRow("year only") << false << false << "2006/";
    QTest::newRow("year and month") << true << false << "2006/Октябрь/";
    QTest::newRow("year, month and day") << true << true << "2006/Октябрь/24/";
    QTest::newRow("day without month") << false << true << "2006/24/";
}

void TestDestinationRules::dateFolder() {
    QFETCH(bool, month);
    QFETCH(bool, day);
    QFETCH(QString, expected);
    const Result<std::string> folder = DateFolder("24.10.2006", month, day, russianDates());
    QVERIFY(folder.ok());
    QCOMPARE(QString::fromStdString(folder.value()), expected);
}

void TestDestinationRules::dateFolderRejects_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << "";
    QTest::newRow("garbage") << "not a date";
    QTest::newRow("impossible day") << "31.04.2006";
}

void TestDestinationRules::dateFolderRejects() {
    QFETCH(QString, text);
    const Result<std::string> folder = DateFolder(text.toStdString(), true, true, russianDates());
    QVERIFY(!folder.ok());
    QCOMPARE(QString::fromStdString(folder.reason()), "'" + text + "' is not a valid date");
}

void TestDestinationRules::destinationByRule_data() {
    QTest::addColumn<int>("rule");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("expected");
    QTest::newRow("modification date") << 0 << 1 << "/base/2006/Октябрь/";
    QTest::newRow("creation date") << 1 << 1 << "/base/2001/Январь/";
    QTest::newRow("extension keeps its case") << 2 << 1 << "/base/JPG/";
    QTest::newRow("no extension: the base itself") << 2 << 2 << "/base/";
}

void TestDestinationRules::destinationByRule() {
    QFETCH(int, rule);
    QFETCH(int, row);
    QFETCH(QString, expected);
    ResultsList list;
    list.setRowCount(3);
    list.setCell(ResultsList::Path, 1, "/src/photo.JPG");
    list.setCell(ResultsList::Created, 1, "05.01.2001");
    list.setCell(ResultsList::Modified, 1, "24.10.2006");
    list.setCell(ResultsList::Extension, 1, "JPG");
    list.setCell(ResultsList::Path, 2, "/src/Makefile");
    const Result<std::string> folder = destinationFolder(
        "/base/", list, row, static_cast<SortRule>(rule), true, false, russianDates());
    QVERIFY(folder.ok());
    QCOMPARE(QString::fromStdString(folder.value()), expected);
}

QTEST_GUILESS_MAIN(TestDestinationRules)
#include "test_destination_rules.moc"
