// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/removable/removable_disk.h"

#include "platform/removable/disk_holders.h"

#include <QByteArray>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <sys/stat.h>
#include <utility>

namespace brelk {

namespace {

// GetManagedObjects' a{oa{sa{sv}}}: each object's interfaces and their properties.
using Interfaces = QMap<QString, QVariantMap>;
using ManagedObjects = QMap<QDBusObjectPath, Interfaces>;

// The interface names must match udisks2's exactly: they are the keys under which an object's
// properties are looked up, and two of them also name the interface a method is called on.
const QString kService = QStringLiteral("org.freedesktop.UDisks2");
const QString kBlock = QStringLiteral("org.freedesktop.UDisks2.Block");
const QString kFilesystem = QStringLiteral("org.freedesktop.UDisks2.Filesystem");
const QString kDrive = QStringLiteral("org.freedesktop.UDisks2.Drive");

// The tests point this at a bus of their own with a stand-in for udisks2.
QDBusConnection udisksBus() {
    const char* address = std::getenv("BRELK_UDISKS_BUS_FOR_TESTS");
    if (address == nullptr || *address == '\0') {
        return QDBusConnection::systemBus();
    }
    // One connection per address: a test's next bus is a new one.
    const QString text = QString::fromUtf8(address);
    return QDBusConnection::connectToBus(text, QStringLiteral("brelk-udisks ") + text);
}

EjectFailure failureOf(EjectProblem problem, const std::string& path, std::string detail = {}) {
    EjectFailure failure;
    failure.problem = problem;
    failure.path = path;
    failure.detail = std::move(detail);
    return failure;
}

// What an error reply means. Busy is told apart by the caller, which names the holders.
EjectFailure replyFailure(const QDBusMessage& reply, const std::string& path) {
    const QString name = reply.errorName();
    // Nobody owns the service's name on the bus, or the connection to the bus is gone.
    if (name == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
        name == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner") ||
        name == QLatin1String("org.freedesktop.DBus.Error.Disconnected")) {
        return failureOf(EjectProblem::NoService, path);
    }
    if (name == QLatin1String("org.freedesktop.DBus.Error.NoReply") ||
        name == QLatin1String("org.freedesktop.DBus.Error.Timeout")) {
        return failureOf(EjectProblem::NoAnswer, path);
    }
    // A prefix match, as udisks2 has longer names with the same start, such as
    // NotAuthorizedCanObtain and NotAuthorizedDismissed.
    if (name.startsWith(QLatin1String("org.freedesktop.UDisks2.Error.NotAuthorized")) ||
        name == QLatin1String("org.freedesktop.DBus.Error.AccessDenied")) {
        return failureOf(EjectProblem::NotAuthorised, path);
    }
    // Anything else keeps the service's own message, which ejectFailureText() shows to the user.
    return failureOf(EjectProblem::Failed, path, reply.errorMessage().toStdString());
}

// A byte string as udisks2 sends paths: NUL-terminated.
std::string bytesText(const QByteArray& bytes) {
    // "/mnt" followed by a NUL gives "/mnt"; an array without a NUL is taken whole.
    const qsizetype end = bytes.indexOf('\0');
    return std::string(bytes.constData(), static_cast<std::size_t>(end < 0 ? bytes.size() : end));
}

// A missing MountPoints property gives an empty list, the same as a file system that is not
// mounted; the callers skip both.
std::vector<std::string> mountPoints(const QVariantMap& filesystem) {
    std::vector<std::string> points;
    const QVariant value = filesystem.value(QStringLiteral("MountPoints"));
    for (const QByteArray& point : qdbus_cast<QList<QByteArray>>(value)) {
        points.push_back(bytesText(point));
    }
    return points;
}

// The top folder of the file system that holds `path`: the last one up with the same st_dev.
std::string mountPointOf(const std::string& path, std::uint64_t device) {
    std::string at = path;
    // With a card mounted at /media/card, "/media/card/a" climbs to "/media/card" and stops there,
    // because /media has another st_dev. A parent that can't be read ends the climb as well.
    while (at.size() > 1) {
        const std::size_t slash = at.find_last_of('/');
        const std::string up = slash == 0 ? std::string("/") : at.substr(0, slash);
        struct stat info {};
        if (stat(up.c_str(), &info) != 0 || static_cast<std::uint64_t>(info.st_dev) != device) {
            break;
        }
        at = up;
    }
    return at;
}

// Either udisks2's objects or the reason there are none: `objects` counts only while `failure` is
// empty.
struct Objects {
    ManagedObjects objects;
    std::optional<EjectFailure> failure;
};

Objects managedObjects(QDBusConnection& bus, const std::string& path, int timeoutMs) {
    // Qt has to know these nested map types before it can convert them. Registering them again on
    // a later call does no harm.
    qDBusRegisterMetaType<Interfaces>();
    qDBusRegisterMetaType<ManagedObjects>();
    Objects out;
    if (!bus.isConnected()) {
        out.failure = failureOf(EjectProblem::NoService, path);
        return out;
    }
    const QDBusMessage call = QDBusMessage::createMethodCall(
        kService, QStringLiteral("/org/freedesktop/UDisks2"),
        QStringLiteral("org.freedesktop.DBus.ObjectManager"), QStringLiteral("GetManagedObjects"));
    // Blocks the calling thread for up to `timeoutMs`. A reply that does not come in time arrives
    // as an error message, which replyFailure() turns into NoAnswer.
    const QDBusMessage reply = bus.call(call, QDBus::Block, timeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        out.failure = replyFailure(reply, path);
        return out;
    }
    // The cast below reports no mismatch of types, so the signature is compared first; the one
    // received goes into the detail.
    if (reply.signature() != QLatin1String("a{oa{sa{sv}}}")) {
        out.failure = failureOf(EjectProblem::Failed, path,
                                "GetManagedObjects: " + reply.signature().toStdString());
        return out;
    }
    out.objects = qdbus_cast<ManagedObjects>(reply.arguments().constFirst());
    return out;
}

// Joins a block's properties with those of the drive it points to. `filesystemDevice` is the
// st_dev seen through the path, which for a FUSE file system differs from the block's
// DeviceNumber; diskHolders() needs the former, as that is what open files show.
RemovableDisk diskOf(const QString& block, const Interfaces& interfaces,
                     const ManagedObjects& objects, std::uint64_t filesystemDevice) {
    const QVariantMap blockProperties = interfaces.value(kBlock);
    RemovableDisk disk;
    disk.block = block.toStdString();
    disk.device = bytesText(blockProperties.value(QStringLiteral("Device")).toByteArray());
    disk.deviceNumber = blockProperties.value(QStringLiteral("DeviceNumber")).toULongLong();
    disk.filesystemDevice = filesystemDevice;
    const QDBusObjectPath drive =
        qdbus_cast<QDBusObjectPath>(blockProperties.value(QStringLiteral("Drive")));
    // udisks2 gives "/" for a block without a drive. A missing property is brought to the same
    // form, so that later code has one value to test for.
    disk.drive = drive.path().isEmpty() ? std::string("/") : drive.path().toStdString();
    // For an unknown drive both lookups give empty maps and each flag reads as false, so the disk
    // counts as not removable.
    const QVariantMap driveProperties = objects.value(drive).value(kDrive);
    disk.canPowerOff = driveProperties.value(QStringLiteral("CanPowerOff")).toBool();
    disk.ejectable = driveProperties.value(QStringLiteral("Ejectable")).toBool();
    // One of the three flags is enough.
    disk.removable = driveProperties.value(QStringLiteral("Removable")).toBool() ||
                     driveProperties.value(QStringLiteral("MediaRemovable")).toBool() ||
                     disk.ejectable;
    return disk;
}

// Names the device, not a path, and searches by the file system's st_dev. The list may still be
// empty after the second look; the failure is Busy all the same.
EjectFailure busyFailure(const std::string& device, std::uint64_t filesystemDevice) {
    EjectFailure failure = failureOf(EjectProblem::Busy, device);
    failure.holders = diskHolders(filesystemDevice);
    if (failure.holders.empty()) {
        // Reading /proc while programs start and end may pass over one: looked at once more.
        failure.holders = diskHolders(filesystemDevice);
    }
    return failure;
}

// A call on one of udisks2's objects with an empty options map.
QDBusMessage callWithOptions(QDBusConnection& bus, const std::string& object,
                             const QString& interface, const QString& method, int timeoutMs) {
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, QString::fromStdString(object), interface, method);
    // The methods called through here take one a{sv} argument, which has to be sent even when
    // there is nothing to set.
    call << QVariantMap();
    return bus.call(call, QDBus::Block, timeoutMs);
}

bool isBusy(const QDBusMessage& reply) {
    return reply.errorName() == QLatin1String("org.freedesktop.UDisks2.Error.DeviceBusy");
}

} // namespace

// Climbs from `path` to the nearest level that exists, then looks for its st_dev among the mounted
// file systems udisks2 lists. On return either `disk` is set or `failure` tells why not.
DiskFound findRemovableDisk(const std::string& path, const EjectTimeouts& timeouts) {
    DiskFound found;
    // A file moved off the card is gone, its folder is still there.
    std::string at = path;
    struct stat info {};
    while (stat(at.c_str(), &info) != 0) {
        const std::size_t slash = at.find_last_of('/');
        // Nothing is left to climb to: a bare name has no parent in its text, and "/" is the top.
        // Otherwise a missing "/media/card/a.jpg" goes on as "/media/card".
        if (slash == std::string::npos || at == "/") {
            found.failure = failureOf(EjectProblem::NotRemovable, path);
            return found;
        }
        at = slash == 0 ? std::string("/") : at.substr(0, slash);
    }
    const auto device = static_cast<std::uint64_t>(info.st_dev);
    QDBusConnection bus = udisksBus();
    const Objects objects = managedObjects(bus, path, timeouts.lookupMs);
    if (objects.failure) {
        found.failure = *objects.failure;
        return found;
    }
    // The device number decides; a FUSE file system's own number matches no block, so then
    // its mount point does.
    const std::string top = mountPointOf(at, device);
    // A match by mount point is only set aside, since a later object may still match by number,
    // and that one wins.
    std::optional<RemovableDisk> byMount;
    for (auto object = objects.objects.cbegin(); object != objects.objects.cend(); ++object) {
        const Interfaces& interfaces = object.value();
        if (!interfaces.contains(kBlock) || !interfaces.contains(kFilesystem)) {
            continue;
        }
        const std::vector<std::string> points = mountPoints(interfaces.value(kFilesystem));
        // A file system mounted nowhere can't be the one that holds the path.
        if (points.empty()) {
            continue;
        }
        const bool sameNumber =
            interfaces.value(kBlock).value(QStringLiteral("DeviceNumber")).toULongLong() == device;
        if (sameNumber) {
            RemovableDisk disk = diskOf(object.key().path(), interfaces, objects.objects, device);
            // A match by number settles the question either way: on a fixed disk the search ends
            // with a refusal, and a match by mount point is no longer considered.
            if (disk.removable) {
                found.disk = std::move(disk);
            } else {
                found.failure = failureOf(EjectProblem::NotRemovable, path);
            }
            return found;
        }
        if (!byMount && std::find(points.begin(), points.end(), top) != points.end()) {
            byMount = diskOf(object.key().path(), interfaces, objects.objects, device);
        }
    }
    if (byMount && byMount->removable) {
        found.disk = std::move(byMount);
        return found;
    }
    found.failure = failureOf(EjectProblem::NotRemovable, path);
    return found;
}

// Unmounts the drive's file systems, then powers the drive off or ejects it. The first step that
// fails ends the work with `failure` set, and what was unmounted before it stays unmounted; `done`
// is set when no step failed.
Ejected ejectDisk(const RemovableDisk& disk, const EjectTimeouts& timeouts) {
    Ejected out;
    out.device = disk.device;
    QDBusConnection bus = udisksBus();
    // Asked anew rather than taken from the earlier lookup, as mounts may have changed since the
    // disk was found.
    const Objects objects = managedObjects(bus, disk.device, timeouts.lookupMs);
    if (objects.failure) {
        out.failure = *objects.failure;
        return out;
    }
    // Every file system of the drive comes off before the drive is switched off: the one asked
    // about first, then its siblings (other partitions of the same card).
    std::vector<std::pair<std::string, std::vector<std::string>>> mounted;
    for (auto object = objects.objects.cbegin(); object != objects.objects.cend(); ++object) {
        const Interfaces& interfaces = object.value();
        if (!interfaces.contains(kFilesystem)) {
            continue;
        }
        const std::string block = object.key().path().toStdString();
        const QDBusObjectPath drive =
            qdbus_cast<QDBusObjectPath>(interfaces.value(kBlock).value(QStringLiteral("Drive")));
        // A drive of "/" means none is known. Comparing by it would pull in unrelated blocks that
        // have no drive either, so then just the block asked about is taken.
        if (block != disk.block &&
            (disk.drive == "/" || drive.path().toStdString() != disk.drive)) {
            continue;
        }
        std::vector<std::string> points = mountPoints(interfaces.value(kFilesystem));
        // Already unmounted, so there is nothing to call. If that holds for all of them, the drive
        // is switched off straight away.
        if (points.empty()) {
            continue;
        }
        auto entry = std::make_pair(block, std::move(points));
        // The map's order is that of the object paths, so the block asked about is put in front:
        // with sdb1 and sdb2 mounted and sdb2 asked for, the order is sdb2, sdb1. The cast to void
        // gives both branches of the conditional the same type.
        block == disk.block ? (void)mounted.insert(mounted.begin(), std::move(entry))
                            : mounted.push_back(std::move(entry));
    }
    for (const auto& [block, points] : mounted) {
        const QDBusMessage reply =
            callWithOptions(bus, block, kFilesystem, QStringLiteral("Unmount"), timeouts.unmountMs);
        if (reply.type() == QDBusMessage::ReplyMessage) {
            continue;
        }
        if (isBusy(reply)) {
            struct stat info {};
            // The holders are searched on the file system that refused. A sibling's st_dev is read
            // from its first mount point; if that fails, the number of the file system asked about
            // is used.
            const std::uint64_t device =
                block == disk.block || stat(points.front().c_str(), &info) != 0
                    ? disk.filesystemDevice
                    : static_cast<std::uint64_t>(info.st_dev);
            out.failure = busyFailure(disk.device, device);
        } else {
            out.failure = replyFailure(reply, disk.device);
        }
        return out;
    }
    // PowerOff is preferred where the drive offers both. A drive that offers neither is left as it
    // is after unmounting, and the outcome is `done` without `poweredOff`.
    if (disk.drive != "/" && (disk.canPowerOff || disk.ejectable)) {
        const QString method =
            disk.canPowerOff ? QStringLiteral("PowerOff") : QStringLiteral("Eject");
        const QDBusMessage reply =
            callWithOptions(bus, disk.drive, kDrive, method, timeouts.powerOffMs);
        if (reply.type() != QDBusMessage::ReplyMessage) {
            // Unmounted already, so nothing is lost: the card can be pulled, but say why the
            // drive stayed on.
            out.failure = isBusy(reply) ? busyFailure(disk.device, disk.filesystemDevice)
                                        : replyFailure(reply, disk.device);
            return out;
        }
        // Set after Eject as well as after PowerOff.
        out.poweredOff = true;
    }
    out.done = true;
    return out;
}

// When the lookup fails, the outcome has an empty `device`; the path is in its failure.
Ejected ejectDiskOf(const std::string& path, const EjectTimeouts& timeouts) {
    const DiskFound found = findRemovableDisk(path, timeouts);
    if (!found.disk) {
        Ejected out;
        out.failure = found.failure;
        return out;
    }
    return ejectDisk(*found.disk, timeouts);
}

// Works in two passes: all paths are resolved to disks before the first is ejected. A lookup that
// fails for a reason other than NotRemovable, such as a silent service, therefore returns alone
// and with nothing unmounted.
std::vector<Ejected> ejectDisksOf(const std::vector<std::string>& paths,
                                  const EjectTimeouts& timeouts) {
    std::vector<RemovableDisk> disks;
    std::optional<EjectFailure> notRemovable;
    for (const std::string& path : paths) {
        DiskFound found = findRemovableDisk(path, timeouts);
        if (!found.disk) {
            if (found.failure.problem != EjectProblem::NotRemovable) {
                Ejected refused;
                refused.failure = std::move(found.failure);
                return {refused};
            }
            // The first such refusal is kept and reported if no path leads to a disk. Next to a
            // path on a removable disk, one on a fixed disk is passed over.
            notRemovable = notRemovable ? notRemovable : found.failure;
            continue;
        }
        // Two partitions of one card have the same drive, and ejectDisk() unmounts both in one go,
        // so the drive is listed once. Blocks without a drive are told apart by their own path.
        const auto sameDrive = [&found](const RemovableDisk& disk) {
            return disk.drive != "/" ? disk.drive == found.disk->drive
                                     : disk.block == found.disk->block;
        };
        if (std::none_of(disks.begin(), disks.end(), sameDrive)) {
            disks.push_back(std::move(*found.disk));
        }
    }
    std::vector<Ejected> outcomes;
    if (disks.empty()) {
        Ejected refused;
        // An empty list of paths ends here too, as NotRemovable with an empty path.
        refused.failure = notRemovable.value_or(failureOf(EjectProblem::NotRemovable, {}));
        outcomes.push_back(std::move(refused));
    }
    for (const RemovableDisk& disk : disks) {
        // One outcome per disk, in the order the paths first led to them; a failure on one does
        // not keep the next from being tried.
        outcomes.push_back(ejectDisk(disk, timeouts));
    }
    return outcomes;
}

} // namespace brelk
