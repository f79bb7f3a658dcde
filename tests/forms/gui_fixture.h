#pragma once

// Shared set-up of the window tests: a fixed locale, every servicing point serviced, error
// boxes and failure boxes replaced by recorders so that nothing blocks.
#include "forms/error_guard.h"
#include "forms/main_form.h"
#include "forms/transfer_windows.h"
#include "platform/desktop/event_servicer.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QFile>
#include <QLocale>
#include <QStringList>
#include <QTest>

#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace brelk::testing {

struct Recorded {
    QStringList errors;
    QStringList failures;
};

inline std::unique_ptr<TForm1> makeMainWindow(Recorded& recorded) {
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    EventServicer::setMinimumInterval(std::chrono::milliseconds(0));
    setErrorPresenter([&recorded](const QString& message) { recorded.errors << message; });
    auto form = std::make_unique<TForm1>();
    form->setTransferWindows(
        std::make_unique<TransferWindows>(form.get(), [&recorded](const QString& text) {
            recorded.failures << text;
            return FailureAnswer::KeepAsking;
        }));
    form->show();
    return form;
}

// Clicks a command's button ("Поиск", "Сортировать") and runs the command, which starts only
// after the click has been handled, as a call posted to the button. Nothing else is delivered
// first: a zero-time single shot a test posts beforehand runs inside the command's servicing.
inline void clickAndRun(QAbstractButton* button) {
    QTest::mouseClick(button, Qt::LeftButton);
    QCoreApplication::sendPostedEvents(button, QEvent::MetaCall);
}

inline std::string bytes(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

inline bool writeFile(const std::string& path, const std::string& content, std::time_t mtime = 0) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0) {
        return false;
    }
    const bool written =
        ::write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size());
    ::close(fd);
    if (mtime != 0) {
        const timespec times[2] = {{mtime, 0}, {mtime, 0}};
        ::utimensat(AT_FDCWD, path.c_str(), times, 0);
    }
    return written;
}

inline std::string readFile(const std::string& path) {
    QFile file(QFile::decodeName(path.c_str()));
    if (!file.open(QIODevice::ReadOnly)) {
        return "<missing>";
    }
    return file.readAll().toStdString();
}

inline bool exists(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

} // namespace brelk::testing
