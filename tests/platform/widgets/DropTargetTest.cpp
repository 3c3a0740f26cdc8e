/*
 * Tests DropTarget, which enables drops on the widget it is given and emits drop with the drop
 * point and the dropped local paths. Non-file URLs are left out, a drop with none is refused, and
 * setAcceptDrag(false) turns drops off.
 */
#include "DropTarget.h"
#include "DropEvents.h"
#include "FileSystem.h"
#include "QtPrinters.h"

#include <QApplication>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QSignalSpy>
#include <QUrl>
#include <QVBoxLayout>

#include <gtest/gtest.h>

TEST(DropTarget, HandsOverTheDroppedPathsInOrderWithThePoint) {
    QWidget window;
    DropTarget target(&window);
    EXPECT_TRUE(window.acceptDrops());
    QSignalSpy drops(&target, &DropTarget::drop);

    EXPECT_TRUE(dropOnto(&window,
                         {QUrl::fromLocalFile("/tmp/b"), QUrl("https://example.org/"),
                          QUrl::fromLocalFile("/tmp/a dossier/")},
                         QPoint(12, 34)));
    ASSERT_EQ(drops.count(), 1);
    EXPECT_EQ(drops.at(0).at(0).toPoint(), QPoint(12, 34));
    // The web URL is skipped, the order stays and the trailing slash is kept.
    EXPECT_EQ(drops.at(0).at(1).toStringList(), (QStringList{"/tmp/b", "/tmp/a dossier/"}));

    EXPECT_FALSE(dropOnto(&window, {QUrl("https://example.org/")}, QPoint()));
    // With no local path the drop is refused and nothing is emitted.
    EXPECT_EQ(drops.count(), 1);
}

TEST(DropTarget, RefusesDropsWhileSwitchedOff) {
    QWidget window;
    DropTarget target(&window);
    QSignalSpy drops(&target, &DropTarget::drop);
    target.setAcceptDrag(false);
    EXPECT_FALSE(window.acceptDrops());
    EXPECT_FALSE(dropOnto(&window, {QUrl::fromLocalFile("/tmp")}, QPoint()));
    EXPECT_EQ(drops.count(), 0);
}

TEST(DropTarget, ADroppedNameKeepsTheExactBytesItsUrlCarries) {
    // As a file manager offers dropped items: a URL list with each byte of a
    // name that is not UTF-8 percent-encoded on its own.
    QMimeData mime;
    mime.setData(
        "text/uri-list",
        "file:///tmp/caf%82.txt\r\nfile:///tmp/caf%EF%BF%BD.txt\r\nfile:///tmp/bad%FF%FE/\r\n");
    // Each percent-escaped byte becomes one byte of the name again, whether or not it is valid
    // UTF-8, and FileSystem::encode brings those exact bytes back.
    const QStringList paths = DropTarget::localPaths(&mime);
    ASSERT_EQ(paths.size(), 3);
    EXPECT_EQ(FileSystem::encode(paths[0]), "/tmp/caf\x82.txt");
    EXPECT_EQ(FileSystem::encode(paths[1]), "/tmp/caf\xEF\xBF\xBD.txt");
    EXPECT_EQ(FileSystem::encode(paths[2]), "/tmp/bad\xFF\xFE/");
}
