// SPDX-License-Identifier: GPL-3.0-or-later
// Stamps taken folder by folder are the stamps of the whole paths.
#include "platform/posix/file_identity.h"
#include "tests/support/files.h"

#include <QTest>

#include <unistd.h>

using namespace brelk;

// Checks that one FolderStamps, asked for several paths in turn, gives for each the same stamp as
// stampAt gives for the whole path. Each data row is an ordered list, because what matters is
// whether an earlier answer, found or missing, disturbs the next.
class TestFileIdentity : public QObject {
    Q_OBJECT
private slots:
    void folderStampsAreThePathsStamps_data();
    void folderStampsAreThePathsStamps();
};

void TestFileIdentity::folderStampsAreThePathsStamps_data() {
    QTest::addColumn<QStringList>("paths"); // below the test's folder, asked in this order
    QTest::newRow("one folder") << QStringList{"a/1.jpg", "a/2.jpg", "a/3.jpg"};
    QTest::newRow("folders in turn, one again")
        << QStringList{"a/1.jpg", "b/1.jpg", "a/2.jpg", "b/2.jpg"};
    QTest::newRow("a missing file, then one of its folder") << QStringList{"a/none.jpg", "a/1.jpg"};
    QTest::newRow("a missing folder, then a folder that is there")
        << QStringList{"none/1.jpg", "a/1.jpg"};
    QTest::newRow("a link is not followed") << QStringList{"a/link.jpg", "a/1.jpg"};
    QTest::newRow("a link among the folders is") << QStringList{"to-b/1.jpg", "b/2.jpg"};
    QTest::newRow("a folder itself") << QStringList{"a", "b/1.jpg"};
}

void TestFileIdentity::folderStampsAreThePathsStamps() {
    QFETCH(QStringList, paths);
    const testing::TestTree tree;
    QVERIFY(tree.isValid());
    for (const char* file : {"a/1.jpg", "a/2.jpg", "a/3.jpg", "b/1.jpg", "b/2.jpg"}) {
        QVERIFY(tree.file(file, file));
    }
    // Relative link targets are resolved from the link's own folder, so these lead to a/2.jpg and
    // to the b beside the link.
    QCOMPARE(::symlink("2.jpg", tree.path("a/link.jpg").c_str()), 0);
    QCOMPARE(::symlink("b", tree.path("to-b").c_str()), 0);
    // Kept across the whole list; a new one per path would hide any mix-up between folders.
    FolderStamps stamps;
    for (const QString& relative : paths) {
        const std::string path = tree.path(relative.toStdString());
        const std::optional<FileStamp> expected = stampAt(path);
        QCOMPARE(stamps.at(path), expected);
        // Two empty results compare equal, so the missing paths are also checked to have no stamp
        // at all.
        if (relative.contains(QStringLiteral("none"))) {
            QVERIFY(!expected);
        }
    }
}

QTEST_GUILESS_MAIN(TestFileIdentity)
#include "test_file_identity.moc"
