// SPDX-License-Identifier: GPL-3.0-or-later
// Files whose identical twin already stands in the destination are not written again.
#include "platform/posix/open_folder.h"
#include "platform/transfer/file_transfer.h"
#include "tests/support/files.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace brelk;
using brelk::testing::readFile;
using brelk::testing::writeFile;

namespace {

QStringList namesIn(const std::string& folder) {
    QStringList names = QDir(QString::fromStdString(folder)).entryList(QDir::Files);
    names.sort();
    return names;
}

// Stages one file with the box checked, commits, and returns its outcome.
TransferGroup::Outcome transferSkipping(const std::string& source, const std::string& folder,
                                        TransferMode mode) {
    const FileDescriptor fd(openFolder(folder));
    TransferGroup group;
    const Status staged =
        group.stage({source, folder, mode, nullptr, brelk::IdenticalTwins::Skip}, fd.get());
    if (!staged) {
        return {source, Result<std::string>::failure(staged.reason())};
    }
    // A sync that failed fails the files, which the cases check.
    static_cast<void>(group.syncDestinationsAtEnd());
    std::vector<TransferGroup::Outcome> finished = group.takeFinished();
    return finished.empty()
               ? TransferGroup::Outcome{source, Result<std::string>::failure(brelk::failureOf(
                                                    brelk::FailureKind::NotTransferred))}
               : finished.front();
}

} // namespace

class TestSkipIdentical : public QObject {
    Q_OBJECT
private slots:
    void identicalTwinsAreFound_data();
    void identicalTwinsAreFound();
    void movedSourceGoesOnlyForAnUnchangedTwin();
    void nameDifferingInCaseOnFat();
};

void TestSkipIdentical::identicalTwinsAreFound_data() {
    QTest::addColumn<QStringList>("existing"); // "name=content" already in the destination
    QTest::addColumn<QString>("content");      // of the new "photo.jpg"
    QTest::addColumn<QString>("result");       // the name it ends under
    QTest::addColumn<bool>("identical");
    const QString photo = "photo.jpg";
    QTest::newRow("identical under the same name")
        << QStringList{"photo.jpg=abcdef"} << "abcdef" << photo << true;
    QTest::newRow("identical under (3), (2) differs")
        << QStringList{"photo.jpg=aaaaaa", "photo (2).jpg=bbbbbb", "photo (3).jpg=abcdef"}
        << "abcdef"
        << "photo (3).jpg" << true;
    QTest::newRow("same size, last byte differs") << QStringList{"photo.jpg=abcdef"} << "abcdeX"
                                                  << "photo (2).jpg" << false;
    QTest::newRow("different size") << QStringList{"photo.jpg=abc"} << "abcdef"
                                    << "photo (2).jpg" << false;
    QTest::newRow("zero bytes") << QStringList{"photo.jpg="} << "" << photo << true;
    QTest::newRow("nothing there") << QStringList{} << "abcdef" << photo << false;
}

void TestSkipIdentical::identicalTwinsAreFound() {
    QFETCH(QStringList, existing);
    QFETCH(QString, content);
    QFETCH(QString, result);
    QFETCH(bool, identical);
    for (TransferMode mode : {TransferMode::Copy, TransferMode::Move}) {
        QTemporaryDir root;
        const std::string from = root.path().toStdString() + "/from";
        const std::string to = root.path().toStdString() + "/to";
        QVERIFY(QDir().mkpath(QString::fromStdString(from)) &&
                QDir().mkpath(QString::fromStdString(to)));
        for (const QString& entry : existing) {
            const QStringList parts = entry.split('=');
            QVERIFY(writeFile(to + "/" + parts[0].toStdString(), parts[1].toStdString()));
        }
        const QStringList before = namesIn(to);
        QVERIFY(writeFile(from + "/photo.jpg", content.toStdString()));
        const TransferGroup::Outcome outcome = transferSkipping(from + "/photo.jpg", to, mode);
        QVERIFY2(outcome.result.ok(),
                 outcome.result.ok() ? "" : outcome.result.reason().describe().c_str());
        QCOMPARE(outcome.identical, identical);
        QCOMPARE(outcome.result.value(), to + "/" + result.toStdString());
        QCOMPARE(readFile(outcome.result.value()), content.toStdString());
        QCOMPARE(namesIn(to).size(), before.size() + (identical ? 0 : 1));
        QCOMPARE(QFile::exists(QString::fromStdString(from + "/photo.jpg")),
                 mode == TransferMode::Copy);
        for (const QString& entry : existing) { // nothing there was touched
            const QStringList parts = entry.split('=');
            QCOMPARE(readFile(to + "/" + parts[0].toStdString()), parts[1].toStdString());
        }
    }
}

void TestSkipIdentical::movedSourceGoesOnlyForAnUnchangedTwin() {
    QTemporaryDir root;
    const std::string from = root.path().toStdString() + "/from";
    const std::string to = root.path().toStdString() + "/to";
    QVERIFY(QDir().mkpath(QString::fromStdString(from)) &&
            QDir().mkpath(QString::fromStdString(to)));
    QVERIFY(writeFile(from + "/a.jpg", "same"));
    QVERIFY(writeFile(to + "/a.jpg", "same"));
    const FileDescriptor fd(openFolder(to));
    TransferGroup group;
    QVERIFY(
        group
            .stage({from + "/a.jpg", to, TransferMode::Move, nullptr, brelk::IdenticalTwins::Skip},
                   fd.get())
            .ok());
    QVERIFY(QFile::exists(QString::fromStdString(from + "/a.jpg"))); // not before the commit
    // The twin is edited after it was compared: the source must stay.
    QVERIFY(writeFile(to + "/a.jpg", "SAME"));
    QVERIFY(group.syncDestinationsAtEnd());
    const std::vector<TransferGroup::Outcome> finished = group.takeFinished();
    QCOMPARE(finished.size(), std::size_t(1));
    QVERIFY(!finished[0].result.ok());
    QCOMPARE(readFile(from + "/a.jpg"), std::string("same"));
}

void TestSkipIdentical::nameDifferingInCaseOnFat() {
    if (::geteuid() != 0) {
        QSKIP("needs root to mount a FAT32 image with fusefat");
    }
    if (std::system("command -v mkfs.vfat >/dev/null && command -v fusefat >/dev/null") != 0) {
        QSKIP("mkfs.vfat or fusefat is missing (packages dosfstools, fusefat)");
    }
    QTemporaryDir root;
    const std::string image = root.path().toStdString() + "/card.img";
    const std::string card = root.path().toStdString() + "/card";
    QVERIFY(QDir().mkpath(QString::fromStdString(card)));
    QCOMPARE(std::system(("truncate -s 64M " + image + " && mkfs.vfat -F 32 " + image +
                          " >/dev/null && fusefat -o rw+ " + image + " " + card + " >/dev/null")
                             .c_str()),
             0);
    struct Unmount {
        std::string card;
        ~Unmount() { std::system(("fusermount -u " + card).c_str()); }
    } unmount{card};
    QVERIFY(writeFile(card + "/img_1.jpg", "camera bytes"));
    QVERIFY(writeFile(root.path().toStdString() + "/IMG_1.JPG", "camera bytes"));
    QVERIFY(writeFile(root.path().toStdString() + "/IMG_2.JPG", "other bytes!"));
    QVERIFY(writeFile(card + "/img_2.jpg", "camera bytes"));
    const TransferGroup::Outcome same =
        transferSkipping(root.path().toStdString() + "/IMG_1.JPG", card, TransferMode::Copy);
    QVERIFY(same.result.ok() && same.identical);
    const TransferGroup::Outcome differs =
        transferSkipping(root.path().toStdString() + "/IMG_2.JPG", card, TransferMode::Copy);
    QVERIFY2(differs.result.ok(),
             differs.result.ok() ? "" : differs.result.reason().describe().c_str());
    QVERIFY(!differs.identical);
    QCOMPARE(differs.result.value(), card + "/IMG_2 (2).JPG");
    QCOMPARE(readFile(card + "/img_2.jpg"), std::string("camera bytes"));
    QCOMPARE(readFile(card + "/IMG_2 (2).JPG"), std::string("other bytes!"));
}

QTEST_GUILESS_MAIN(TestSkipIdentical)
#include "test_skip_identical.moc"
