// SPDX-License-Identifier: GPL-3.0-or-later
#include "forms/results_grid.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QStyle>

#include <algorithm>

namespace brelk {

void GridCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    const QString text = item.text;
    // The style draws the background, the selection and the focus; the text is drawn here,
    // because the style would keep a wider margin and elide what does not fit.
    item.text.clear();
    const QWidget* widget = item.widget;
    QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);

    const QPalette::ColorGroup group = !(item.state & QStyle::State_Enabled) ? QPalette::Disabled
                                       : (item.state & QStyle::State_Active) ? QPalette::Active
                                                                             : QPalette::Inactive;
    const QPalette::ColorRole role =
        (item.state & QStyle::State_Selected) ? QPalette::HighlightedText : QPalette::Text;
    painter->save();
    painter->setFont(item.font);
    painter->setPen(item.palette.color(group, role));
    const QRect area = item.rect.adjusted(kGridTextInset, 0, 0, 0);
    painter->setClipRect(area);
    painter->drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
    painter->restore();
}

int dateColumnWidth(const QFontMetrics& metrics, const DateSettings& dates, int designWidth) {
    int widest = 0;
    // The 28th of each month: two-digit days and months, every month name a pattern may hold.
    for (int month = 1; month <= 12; ++month) {
        const std::string text = formatDate(CivilDate{2026, month, 28}, dates);
        widest = std::max(widest, metrics.horizontalAdvance(QString::fromStdString(text)));
    }
    // The inset on the left, the grid line on the right.
    return std::max(designWidth, widest + kGridTextInset + 1);
}

} // namespace brelk
