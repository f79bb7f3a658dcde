// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Checks of what a transfer left on a real disk beyond its bytes: the reason's language, the
// permissions a file gives (mode and POSIX ACL), its attributes, the room it takes.
#include "fault_fixture.h"

#include <QRegularExpression>
#include <QString>

#include <cstring>
#include <string>
#include <sys/xattr.h>
#include <vector>

namespace brelk::faults {

// 2006-10-24 12:00 UTC, an even second: FAT keeps times to two seconds.
inline constexpr std::time_t kOctober2006 = 1161691200;

// The English system text a reason carries (strerror of any errno, as "Operation not
// permitted" or "Function not implemented"), or empty. The person reads Russian only.
inline std::string englishIn(const std::string& reason) {
    for (int error = 1; error < 134; ++error) {
        const char* text = ::strerrordesc_np(error);
        if (text != nullptr && reason.find(text) != std::string::npos) {
            return text;
        }
    }
    for (const char* fragment : {"Operation not", "Function not", "Unknown error"}) {
        if (reason.find(fragment) != std::string::npos) {
            return fragment;
        }
    }
    return {};
}

// Empty when the reason is Russian text with no English system text in it; else what is wrong.
inline std::string russianProblem(const std::string& reason) {
    if (reason.empty()) {
        return "the reason is empty";
    }
    if (!QString::fromStdString(reason).contains(
            QRegularExpression(QStringLiteral("[\\x{0410}-\\x{044F}]")))) {
        return "the reason is not Russian: " + reason;
    }
    if (const std::string english = englishIn(reason); !english.empty()) {
        return "the reason carries English text \"" + english + "\": " + reason;
    }
    return {};
}

// An attribute's value, or "<none>".
inline std::string attribute(const std::string& path, const char* name) {
    std::string value(4096, '\0');
    const ssize_t n = ::lgetxattr(path.c_str(), name, value.data(), value.size());
    if (n < 0) {
        return "<none>";
    }
    value.resize(static_cast<std::size_t>(n));
    return value;
}

inline constexpr const char* kAclAttribute = "system.posix_acl_access";

// What a file lets each class of user do (rwx as 4, 2, 1), after its ACL's mask, with the
// named entries of the ACL, if it has one.
struct Access {
    struct Named {
        bool group = false;
        std::uint32_t id = 0;
        unsigned bits = 0;
    };
    unsigned owner = 0;
    unsigned group = 0; // the owning group
    unsigned other = 0;
    std::vector<Named> named;
    bool hasAcl = false;
};

inline Access accessOf(const struct stat& info, const std::string& acl) {
    Access access;
    access.owner = (info.st_mode >> 6) & 7;
    access.group = (info.st_mode >> 3) & 7;
    access.other = info.st_mode & 7;
    // The ACL as the kernel stores it: a version word, then {tag u16, perm u16, id u32} each.
    constexpr std::size_t kHeader = 4;
    constexpr std::size_t kEntry = 8;
    if (acl == "<none>" || acl.size() < kHeader) {
        return access;
    }
    access.hasAcl = true;
    unsigned groupObject = 7;
    unsigned mask = 7;
    std::vector<Access::Named> named;
    for (std::size_t at = kHeader; at + kEntry <= acl.size(); at += kEntry) {
        std::uint16_t tag = 0;
        std::uint16_t perm = 0;
        std::uint32_t id = 0;
        std::memcpy(&tag, acl.data() + at, 2);
        std::memcpy(&perm, acl.data() + at + 2, 2);
        std::memcpy(&id, acl.data() + at + 4, 4);
        switch (tag) {
        case 0x01:
            access.owner = perm & 7u;
            break;
        case 0x02:
        case 0x08:
            named.push_back({tag == 0x08, id, perm & 7u});
            break;
        case 0x04:
            groupObject = perm & 7u;
            break;
        case 0x10:
            mask = perm & 7u;
            break;
        case 0x20:
            access.other = perm & 7u;
            break;
        default:
            break;
        }
    }
    access.group = groupObject & mask;
    for (Access::Named& entry : named) {
        entry.bits &= mask;
        access.named.push_back(entry);
    }
    return access;
}

inline Access accessOf(const std::string& path) {
    struct stat info {};
    ::lstat(path.c_str(), &info);
    return accessOf(info, attribute(path, kAclAttribute));
}

// Empty when `kept` lets nobody do what `source` did not let them; else who gained what.
inline std::string moreOpenThan(const Access& kept, const Access& source) {
    const auto gained = [](unsigned now, unsigned before) { return (now & ~before) != 0; };
    if (gained(kept.owner, source.owner)) {
        return "its owner gained rights";
    }
    if (gained(kept.group, source.group)) {
        return "its group gained rights (" + std::to_string(source.group) + " -> " +
               std::to_string(kept.group) + ")";
    }
    if (gained(kept.other, source.other)) {
        return "everybody else gained rights (" + std::to_string(source.other) + " -> " +
               std::to_string(kept.other) + ")";
    }
    for (const Access::Named& entry : kept.named) {
        unsigned before = 0;
        for (const Access::Named& old : source.named) {
            if (old.group == entry.group && old.id == entry.id) {
                before = old.bits;
            }
        }
        if (gained(entry.bits, before)) {
            return "the named " + std::string(entry.group ? "group " : "user ") +
                   std::to_string(entry.id) + " gained rights";
        }
    }
    return {};
}

} // namespace brelk::faults
