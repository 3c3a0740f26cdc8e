/*
 * Holds icons in insertion order; add returns the new last index, and icon gives a null icon
 * outside 0..count() - 1.
 */
#include "ImageList.h"

ImageList::ImageList(QSize imageSize, QObject* parent) : QObject(parent), size_(imageSize) {}

int ImageList::add(const QIcon& image) {
    images_.append(image);
    return count() - 1;
}

QIcon ImageList::icon(int index) const {
    return index >= 0 && index < count() ? images_.at(index) : QIcon();
}
