// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

namespace brelk {

// What of a file's metadata its copy did not get (the disk refused it), and why: the first
// refusal's errno, 0 where the call succeeded but the copy shows otherwise. The copy itself is
// whole: this is a note for the person, never a failure.
struct MetadataLoss {
    enum Part : std::uint8_t { Owner = 1, Permissions = 2, Times = 4, Attributes = 8 };
    std::uint8_t parts = 0;
    int error = 0;

    bool any() const { return parts != 0; }
    void add(Part part, int errorNumber) {
        parts = static_cast<std::uint8_t>(parts | part);
        if (error == 0) {
            error = errorNumber;
        }
    }
    friend bool operator==(const MetadataLoss&, const MetadataLoss&) = default;
};

} // namespace brelk
