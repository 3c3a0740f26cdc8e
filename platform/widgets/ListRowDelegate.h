#pragma once

#include <QStyledItemDelegate>

// Lays out list rows as the folder and file lists show them: each row as
// high as its font and icon need, so that no glyph or picture is cut
// whatever the desktop's font, and indented by the level its item carries.
class ListRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    // Item data role holding a row's indentation level (an int, 0 when absent).
    static constexpr int LevelRole = Qt::UserRole + 1;

    explicit ListRowDelegate(int indentStep, QObject* parent = nullptr);

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

private:
    int indentOf(const QModelIndex& index) const;

    int indentStep_;
};
