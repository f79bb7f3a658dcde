#pragma once

#include "core/date_text.h"

class QLocale;

namespace brelk {

// The locale's date settings as plain data for core: the short date pattern with a four-digit
// year, month names and the time separator.
DateSettings dateSettingsOf(const QLocale& locale);

// For the default locale (QLocale()).
DateSettings currentDateSettings();

} // namespace brelk
