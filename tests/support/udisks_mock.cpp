// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/udisks_mock.h"

#include "tests/support/mounts.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QProcessEnvironment>

#include <csignal>
#include <sys/stat.h>
#include <sys/types.h>

namespace brelk::testing {

// Builds a private D-Bus session bus for a test and, if asked, starts a Python service on it.
// make() goes through folder, bus and service in that order, because the service is given the
// address that startBus() read. It stops at the first failure but still returns the object, so the
// caller has to check ready(). calls() reads back the log whose path startService() wrote into the
// configuration, and the destructor stops the service before its bus.
std::unique_ptr<UdisksMock> UdisksMock::make(const std::string& folder, QJsonObject config,
                                             bool withService) {
    std::unique_ptr<UdisksMock> mock(new UdisksMock());
    mock->folder_ = folder;
    if (!QDir().mkpath(QString::fromStdString(folder))) {
        mock->problem_ = "no folder for the mock: " + folder;
        return mock;
    }
    if (!mock->startBus()) {
        return mock;
    }
    if (withService && !mock->startService(config)) {
        return mock;
    }
    mock->ready_ = true;
    return mock;
}

bool UdisksMock::startBus() {
    if (findTool("dbus-daemon").empty()) {
        missing_ = true;
        problem_ = "dbus-daemon is not installed (package dbus-daemon)";
        return false;
    }
    // --fork lets this run end while the daemon goes on. Both values are printed to descriptor 1,
    // one to a line: "unix:path=/tmp/x\n4242\n" gives that address and pid 4242.
    const ToolRun run = runTool({findTool("dbus-daemon"), "--session", "--fork", "--nopidfile",
                                 "--print-address=1", "--print-pid=1"});
    const std::size_t end = run.output.find('\n');
    if (!run.ok() || end == std::string::npos) {
        problem_ = "dbus-daemon did not start: " + run.output;
        return false;
    }
    address_ = run.output.substr(0, end);
    busPid_ = std::strtol(run.output.c_str() + end + 1, nullptr, 10);
    return busPid_ > 0;
}

bool UdisksMock::startService(const QJsonObject& given) {
    QJsonObject config = given;
    config["log"] = QString::fromStdString(folder_ + "/udisks-calls.log");
    const QString configPath = QString::fromStdString(folder_ + "/udisks-mock.json");
    QFile file(configPath);
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(config).toJson()) < 0) {
        problem_ = "the mock's configuration could not be written";
        return false;
    }
    file.close();
    // Importing the modules first tells a missing package, which sets missing_, from a service
    // that fails to start.
    const ToolRun probe = runTool({"/usr/bin/python3", "-c", "import dbus, gi"});
    if (!probe.ok()) {
        missing_ = true;
        problem_ = "python3-dbus or python3-gi is not installed";
        return false;
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DBUS_SESSION_BUS_ADDRESS", QString::fromStdString(address_));
    service_.setProcessEnvironment(environment);
    service_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    service_.start("/usr/bin/python3", {QStringLiteral(BRELK_UDISKS_MOCK), configPath});
    // Ten seconds are allowed for each new piece of output, not for the whole start; the loop also
    // ends if the process exits.
    while (service_.waitForReadyRead(10000)) {
        if (service_.readAll().contains("ready")) {
            return true;
        }
    }
    problem_ = "the udisks2 mock did not start";
    return false;
}

UdisksMock::~UdisksMock() {
    if (service_.state() != QProcess::NotRunning) {
        service_.kill();
        service_.waitForFinished(5000);
    }
    // 0 means that no bus was started; kill() with pid 0 would signal this whole process group.
    if (busPid_ > 0) {
        kill(static_cast<pid_t>(busPid_), SIGTERM);
    }
}

std::vector<std::string> UdisksMock::calls() const {
    std::vector<std::string> lines;
    QFile file(QString::fromStdString(folder_ + "/udisks-calls.log"));
    if (!file.open(QIODevice::ReadOnly)) {
        return lines;
    }
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (!line.isEmpty()) {
            lines.push_back(line.toStdString());
        }
    }
    return lines;
}

unsigned long long deviceNumberOf(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? static_cast<unsigned long long>(info.st_dev) : 0;
}

} // namespace brelk::testing
