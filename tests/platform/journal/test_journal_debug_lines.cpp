// SPDX-License-Identifier: GPL-3.0-or-later
// The rooms' debug lines as Qt logging categories: off unless a rule turns them on, then each
// under its own category, as a journal held busy by another program shows.
#include "core/debug_log.h"
#include "platform/desktop/debug_categories.h"
#include "platform/journal/sort_journal.h"
#include "tests/support/files.h"

#include <QLoggingCategory>
#include <QTest>

#include <sqlite3.h>

#include <chrono>
#include <ostream>

using namespace brelk;

namespace {

struct Line {
    QString category;
    QString text;
};

QList<Line> lines;

void keepLine(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtDebugMsg && context.category != nullptr &&
        QByteArray(context.category).startsWith("brelk.")) {
        lines.push_back({QString::fromLatin1(context.category), text});
    }
}

// Counts how often it is written into a line: a line that is off formats nothing.
struct Counted {
    int* written;
};

std::ostream& operator<<(std::ostream& out, const Counted& counted) {
    ++*counted.written;
    return out << "counted";
}

} // namespace

class TestJournalDebugLines : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void offByDefault();
    void eachAreaUnderItsCategory_data();
    void eachAreaUnderItsCategory();
    void aBusyJournalIsToldOnlyWhenAsked_data();
    void aBusyJournalIsToldOnlyWhenAsked();

private:
    QtMessageHandler previous_ = nullptr;
};

void TestJournalDebugLines::init() {
    lines.clear();
    previous_ = qInstallMessageHandler(keepLine);
}

void TestJournalDebugLines::cleanup() {
    qInstallMessageHandler(previous_);
    QLoggingCategory::setFilterRules(QString());
}

void TestJournalDebugLines::offByDefault() {
    int written = 0;
    {
        const QtDebugLines debugLines;
        for (const DebugArea area :
             {DebugArea::Transfer, DebugArea::Search, DebugArea::Dates, DebugArea::Journal}) {
            QVERIFY(!debugEnabled(area));
        }
        BRELK_DEBUG(Transfer) << Counted{&written};
        BRELK_DEBUG(Journal) << Counted{&written};
    }
    // With no sink at all, nothing is on either, whatever the rules say.
    QLoggingCategory::setFilterRules(QStringLiteral("brelk.*.debug=true"));
    QVERIFY(!debugEnabled(DebugArea::Transfer));
    BRELK_DEBUG(Transfer) << Counted{&written};
    QCOMPARE(written, 0);
    QCOMPARE(lines.size(), 0);
}

void TestJournalDebugLines::eachAreaUnderItsCategory_data() {
    QTest::addColumn<int>("area");
    QTest::addColumn<QString>("category");
    QTest::newRow("transfer") << static_cast<int>(DebugArea::Transfer) << "brelk.transfer";
    QTest::newRow("search") << static_cast<int>(DebugArea::Search) << "brelk.search";
    QTest::newRow("dates") << static_cast<int>(DebugArea::Dates) << "brelk.dates";
    QTest::newRow("journal") << static_cast<int>(DebugArea::Journal) << "brelk.journal";
}

// One category turned on by its name shows its lines, and the others stay off.
void TestJournalDebugLines::eachAreaUnderItsCategory() {
    QFETCH(int, area);
    QFETCH(QString, category);
    QLoggingCategory::setFilterRules(category + QStringLiteral(".debug=true"));
    const QtDebugLines debugLines;
    int written = 0;
    for (const DebugArea each :
         {DebugArea::Transfer, DebugArea::Search, DebugArea::Dates, DebugArea::Journal}) {
        QCOMPARE(debugEnabled(each), static_cast<int>(each) == area);
        if (debugEnabled(each)) {
            DebugLine(each) << "line " << 7 << ' ' << Counted{&written};
        }
    }
    BRELK_DEBUG(Transfer) << Counted{&written};
    BRELK_DEBUG(Search) << Counted{&written};
    BRELK_DEBUG(Dates) << Counted{&written};
    BRELK_DEBUG(Journal) << Counted{&written};
    QCOMPARE(written, 2);
    QCOMPARE(lines.size(), 2);
    for (const Line& line : lines) {
        QCOMPARE(line.category, category);
    }
    QCOMPARE(lines.front().text, "line 7 counted");
}

void TestJournalDebugLines::aBusyJournalIsToldOnlyWhenAsked_data() {
    QTest::addColumn<QString>("rules");
    QTest::addColumn<bool>("told");
    QTest::newRow("by default") << QString() << false;
    QTest::newRow("brelk.*.debug=true") << "brelk.*.debug=true" << true;
    QTest::newRow("another category") << "brelk.transfer.debug=true" << false;
}

// The journal still waits for another program's lock as long as it did, and fails as busy; that it
// gave up is told only when the journal's lines are on.
void TestJournalDebugLines::aBusyJournalIsToldOnlyWhenAsked() {
    QFETCH(QString, rules);
    QFETCH(bool, told);
    QLoggingCategory::setFilterRules(rules);
    const QtDebugLines debugLines;
    const testing::TestTree tree;
    const std::string path = tree.path("journal.sqlite");
    QVERIFY(SortJournal::open(path));
    sqlite3* other = nullptr;
    QCOMPARE(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    QCOMPARE(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    const Result<std::unique_ptr<SortJournal>> journal = SortJournal::open(path, 300);
    QVERIFY(journal);
    const auto began = std::chrono::steady_clock::now();
    const Result<std::int64_t> id =
        journal.value()->beginSort("/dst/", "/src", "", TransferMode::Copy);
    const auto waited = std::chrono::steady_clock::now() - began;
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    QVERIFY(!id);
    QCOMPARE(id.reason().kind, FailureKind::JournalBusy);
    QVERIFY(waited >= std::chrono::milliseconds(300));
    if (!told) {
        QCOMPARE(lines.size(), 0);
        return;
    }
    QVERIFY(!lines.isEmpty());
    for (const Line& line : lines) {
        QCOMPARE(line.category, "brelk.journal");
    }
    const QString givenUp = "database still busy after its wait (SQLite " +
                            QString::number(SQLITE_BUSY) + "): " + QString::fromStdString(path);
    QCOMPARE(lines.back().text, givenUp);
}

QTEST_GUILESS_MAIN(TestJournalDebugLines)
#include "test_journal_debug_lines.moc"
