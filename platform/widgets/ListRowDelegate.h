#pragma once

#include <QStyledItemDelegate>

// Draws list rows at a fixed height, each indented by the level its item
// carries, as the folder and file lists lay out their rows.
class ListRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    // Item data role holding a row's indentation level (an int, 0 when absent).
    static constexpr int LevelRole = Qt::UserRole + 1;

    ListRowDelegate(int rowHeight, int indentStep, QObject* parent = nullptr);

    int rowHeight() const { return rowHeight_; }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

private:
    int indentOf(const QModelIndex& index) const;

    int rowHeight_;
    int indentStep_;
};
