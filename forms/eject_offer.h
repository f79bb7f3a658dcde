// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/removable/removable_disk.h"

#include <QFutureWatcher>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QCheckBox;

namespace brelk {

// "Извлечь карту после сортировки": offered only while the search folder is on a removable disk,
// which udisks2 is asked off the window's thread; and the eject itself after a sort, also off it.
class EjectOffer : public QObject {
public:
    explicit EjectOffer(QCheckBox* box);

    // Asks again whether `folder` is on a removable disk; the box is off until the answer. A
    // question asked while one is out waits for it: only the last folder asked about counts.
    void lookAt(const std::string& folder);
    // Checked and offered for the folder the last answer was about.
    bool wanted() const;
    bool ejecting() const { return ejecting_.isRunning(); }
    // Ejects the disks of `sources`; `done` is given the outcome in one line, each disk's.
    void eject(const std::vector<std::string>& sources, std::function<void(QString)> done);

private:
    void startLookup(const std::string& folder);
    void showFound();

    QCheckBox* box_;
    QFutureWatcher<DiskFound> lookup_;
    std::string lookingAt_;
    std::optional<std::string> next_;
    QFutureWatcher<std::vector<Ejected>> ejecting_;
    std::function<void(QString)> ejected_;
};

} // namespace brelk
