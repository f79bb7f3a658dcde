// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/date_text.h"

#include <cstdint>
#include <string>

class QLocale;

namespace brelk {

// The locale's date settings as plain data for core: the short date pattern with a four-digit
// year, month names and the time separator.
DateSettings dateSettingsOf(const QLocale& locale);

// For the default locale (QLocale()).
DateSettings currentDateSettings();

// A moment (seconds since the epoch) in the default locale's short date and time, with a
// four-digit year whatever the locale's pattern: for the sorts' journal.
std::string shortDateTimeText(std::int64_t seconds);

} // namespace brelk
