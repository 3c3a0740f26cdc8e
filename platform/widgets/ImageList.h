#pragma once

#include <QIcon>
#include <QList>
#include <QObject>
#include <QSize>

// A numbered set of same-sized images that menu items and buttons refer to
// by index.
class ImageList : public QObject {
    Q_OBJECT
public:
    explicit ImageList(QSize imageSize, QObject* parent = nullptr);

    QSize imageSize() const { return size_; }
    int count() const { return int(images_.size()); }

    // Appends `image`; returns its index.
    int add(const QIcon& image);

    // The image at `index`; a null icon for an index out of range.
    QIcon icon(int index) const;

private:
    QSize size_;
    QList<QIcon> images_;
};
