/*
 * Moves each row's painting rectangle right by its level times indentStep_ and widens its size
 * hint by the same amount, so indented text keeps its room; level 2 with step 12 shifts 24 pixels,
 * and step 0 leaves rows as the base delegate lays them out.
 */
#include "ListRowDelegate.h"

ListRowDelegate::ListRowDelegate(int indentStep, QObject* parent)
    : QStyledItemDelegate(parent), indentStep_(indentStep) {}

int ListRowDelegate::indentOf(const QModelIndex& index) const {
    return index.data(LevelRole).toInt() * indentStep_;
}

QSize ListRowDelegate::sizeHint(const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    const QSize natural = QStyledItemDelegate::sizeHint(option, index);
    return {natural.width() + indentOf(index), natural.height()};
}

void ListRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const {
    QStyleOptionViewItem shifted = option;
    shifted.rect.setLeft(option.rect.left() + indentOf(index));
    QStyledItemDelegate::paint(painter, shifted, index);
}
