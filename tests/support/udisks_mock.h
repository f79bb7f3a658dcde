// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A bus of a test's own (dbus-daemon --session) with a stand-in for udisks2 on it
// (tests/support/udisks_mock.py), described by a JSON object: its "blocks" (path, device,
// number, mounts, drive, unmountError) and "drives" (path, removable, mediaRemovable,
// ejectable, canPowerOff, powerOffError), "silent" for one that never answers. The code under
// test is pointed at it by BRELK_UDISKS_BUS_FOR_TESTS. Taken down by the destructor.

#include <QJsonObject>
#include <QProcess>

#include <memory>
#include <string>
#include <vector>

namespace brelk::testing {

class UdisksMock {
public:
    // withService false: the bus alone, no udisks2 on it. Check ready() (see BRELK_MAKE_UDISKS).
    static std::unique_ptr<UdisksMock> make(const std::string& folder, QJsonObject config,
                                            bool withService = true);
    ~UdisksMock();
    UdisksMock(const UdisksMock&) = delete;
    UdisksMock& operator=(const UdisksMock&) = delete;

    bool ready() const { return ready_; }
    bool missing() const { return missing_; } // dbus-daemon or python3-dbus not installed
    const std::string& problem() const { return problem_; }
    const std::string& address() const { return address_; }
    // The calls it was sent, in order ("Unmount /org/...").
    std::vector<std::string> calls() const;

private:
    UdisksMock() = default;
    bool startBus();
    bool startService(const QJsonObject& config);

    std::string folder_;
    std::string address_;
    long busPid_ = 0;
    QProcess service_;
    bool ready_ = false;
    bool missing_ = false;
    std::string problem_;
};

// The device number of a path (its st_dev), as udisks2's Block.DeviceNumber gives it.
unsigned long long deviceNumberOf(const std::string& path);

} // namespace brelk::testing

// Declares `name` as a std::unique_ptr<UdisksMock>; without dbus-daemon or python3-dbus the case
// is skipped with a message saying which.
#define BRELK_MAKE_UDISKS(name, ...)                                                               \
    const std::unique_ptr<::brelk::testing::UdisksMock> name =                                     \
        ::brelk::testing::UdisksMock::make(__VA_ARGS__);                                           \
    do {                                                                                           \
        if (name->missing()) {                                                                     \
            QSKIP(name->problem().c_str());                                                        \
        }                                                                                          \
        QVERIFY2(name->ready(), name->problem().c_str());                                          \
    } while (false)
