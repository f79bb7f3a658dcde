// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/desktop/locale_settings.h"

#include <QDateTime>
#include <QLocale>

namespace brelk {

namespace {

std::string timeSeparatorOf(const QString& timeFormat) {
    // The text between the hour field and the minute field, as "HH:mm" or "H.mm" have it.
    const qsizetype hour = timeFormat.indexOf(QLatin1Char('h'), 0, Qt::CaseInsensitive);
    const qsizetype minute = timeFormat.indexOf(QLatin1Char('m'));
    if (hour < 0 || minute <= hour) {
        return ":";
    }
    qsizetype start = hour;
    while (start < minute && timeFormat[start].toLower() == QLatin1Char('h')) {
        ++start;
    }
    QString separator = timeFormat.mid(start, minute - start);
    separator.remove(QLatin1Char('\''));
    return separator.isEmpty() ? std::string(":") : separator.toStdString();
}

// A month folder's name starts with a capital, as in "Октябрь": CLDR writes stand-alone names
// in lower case for many languages, while glibc and Windows capitalise them.
std::string capitalised(const QLocale& locale, const QString& name) {
    if (name.isEmpty()) {
        return {};
    }
    // The first character whole, also where it takes two UTF-16 units.
    const qsizetype first = name.front().isHighSurrogate() && name.size() > 1 ? 2 : 1;
    return (locale.toUpper(name.left(first)) + name.mid(first)).toStdString();
}

} // namespace

DateSettings dateSettingsOf(const QLocale& locale) {
    DateSettings settings;
    settings.shortDatePattern =
        widenYearToFourDigits(locale.dateFormat(QLocale::ShortFormat).toStdString());
    for (int month = 1; month <= 12; ++month) {
        const auto i = static_cast<std::size_t>(month - 1);
        settings.longMonthNames[i] =
            capitalised(locale, locale.standaloneMonthName(month, QLocale::LongFormat));
        settings.shortMonthNames[i] = locale.monthName(month, QLocale::ShortFormat).toStdString();
        settings.longMonthNamesInDate[i] =
            locale.monthName(month, QLocale::LongFormat).toStdString();
    }
    settings.timeSeparator = timeSeparatorOf(locale.timeFormat(QLocale::ShortFormat));
    return settings;
}

DateSettings currentDateSettings() {
    return dateSettingsOf(QLocale());
}

std::string shortDateTimeText(std::int64_t seconds) {
    const QLocale locale;
    const QString pattern = QString::fromStdString(widenYearToFourDigits(
                                locale.dateFormat(QLocale::ShortFormat).toStdString())) +
                            QStringLiteral(" ") + locale.timeFormat(QLocale::ShortFormat);
    return locale.toString(QDateTime::fromSecsSinceEpoch(seconds), pattern).toStdString();
}

} // namespace brelk
