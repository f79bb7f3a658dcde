// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/date_text.h"

#include <QStyledItemDelegate>

class QFontMetrics;

namespace brelk {

// The left inset of a cell's text, as the grid of the original has it.
constexpr int kGridTextInset = 2;

// Draws a results cell as the original grid does: the text a couple of pixels in from the left
// and cut at the cell's edge, never elided, so that a date just as wide as its column shows
// whole instead of losing its year to "…".
class GridCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
};

// The width in pixels a date column needs so that every date in the locale's short format
// shows whole in a font of these metrics: at least designWidth, wider only where a date is.
int dateColumnWidth(const QFontMetrics& metrics, const DateSettings& dates, int designWidth);

} // namespace brelk
