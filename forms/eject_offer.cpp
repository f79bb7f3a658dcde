// SPDX-License-Identifier: GPL-3.0-or-later
#include "forms/eject_offer.h"

#include "forms/main_form.h"
#include "platform/removable/eject_text.h"

#include <QCheckBox>
#include <QStringList>
#include <QtConcurrent/QtConcurrentRun>

namespace brelk {

namespace {

// The look-up is a question udisks2 answers at once; one that hangs leaves the box off soon.
EjectTimeouts lookupTimeouts() {
    EjectTimeouts timeouts;
    timeouts.lookupMs = 3000;
    return timeouts;
}

} // namespace

// The box is the QObject parent, so the offer and its two watchers go when the box does. Both
// finished handlers run on this object's thread, not the worker's, so they use the members and the
// box without a lock.
EjectOffer::EjectOffer(QCheckBox* box) : QObject(box), box_(box) {
    box_->setEnabled(false);
    box_->setToolTip(TForm1::tr("Доступно, когда папка поиска на съёмном диске (карта памяти, "
                                "флешка)"));
    connect(&lookup_, &QFutureWatcher<DiskFound>::finished, this, [this] {
        // A folder asked about during the look-up makes its result out of date: it is dropped
        // unshown, the box stays off and the waiting folder is looked up.
        if (next_) {
            const std::string folder = std::move(*next_);
            // Moving the string out leaves the optional engaged; without the reset the next finish
            // would start yet another look-up.
            next_.reset();
            startLookup(folder);
            return;
        }
        showFound();
    });
    connect(&ejecting_, &QFutureWatcher<std::vector<Ejected>>::finished, this, [this] {
        QStringList told;
        for (const Ejected& ejected : ejecting_.result()) {
            told << QString::fromStdString(ejected.done ? ejectedText(ejected)
                                                        : ejectFailureText(ejected.failure));
        }
        if (ejected_) {
            // The member is emptied before the call, so done may itself call eject() and its new
            // callback is kept.
            std::function<void(QString)> done = std::move(ejected_);
            ejected_ = nullptr;
            done(told.join(QStringLiteral("; ")));
        }
    });
}

void EjectOffer::lookAt(const std::string& folder) {
    box_->setEnabled(false);
    box_->setToolTip(TForm1::tr("Проверяется, на съёмном ли диске папка поиска…"));
    // One look-up runs at a time. With A running, asking for B and then C leaves only C in next_,
    // so B is never looked up.
    if (lookup_.isRunning()) {
        next_ = folder;
        return;
    }
    startLookup(folder);
}

void EjectOffer::startLookup(const std::string& folder) {
    lookingAt_ = folder;
    lookup_.setFuture(
        QtConcurrent::run([folder] { return findRemovableDisk(folder, lookupTimeouts()); }));
}

void EjectOffer::showFound() {
    const DiskFound found = lookup_.result();
    if (found.disk) {
        box_->setEnabled(true);
        box_->setToolTip(
            TForm1::tr("Когда все файлы записаны, отключить диск «%1», чтобы его можно было вынуть")
                .arg(QString::fromStdString(found.disk->device)));
        return;
    }
    box_->setEnabled(false);
    box_->setToolTip(
        TForm1::tr("Недоступно: %1").arg(QString::fromStdString(ejectFailureText(found.failure))));
}

bool EjectOffer::wanted() const {
    // Disabling the box keeps its tick, so a tick left from an earlier folder must not count while
    // the box is off.
    return box_->isEnabled() && box_->isChecked();
}

void EjectOffer::eject(const std::vector<std::string>& sources, std::function<void(QString)> done) {
    // There is one callback and one watched run: a call made while ejecting() is true replaces
    // both, and the earlier callback is not told.
    ejected_ = std::move(done);
    ejecting_.setFuture(QtConcurrent::run([sources] { return ejectDisksOf(sources); }));
}

} // namespace brelk
