#pragma once

#include "WindowFixture.h"

#include "AppControl.h"
#include "CopiedFiles.h"
#include "FileSystem.h"
#include "SeamGuard.h"
#include "TreeFixture.h"

#include <QDateTime>
#include <QDir>

#include <functional>
#include <memory>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>

// The window on a working folder <tmp>/inbox, for the sorts and the
// automatic mode. Whatever a test made, names that are not UTF-8 included
// (which QTemporaryDir cannot remove), and whatever it sent to the trash from
// its folders, is removed by its bytes.
class SortFixture : public WindowFixture {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        inbox = root + "/inbox";
        ASSERT_TRUE(QDir(root).mkpath("inbox"));
    }

    void TearDown() override {
        watch.reset();
        AppControl::resetTerminated();
        form.reset();
        const QByteArray trash = qgetenv("XDG_DATA_HOME") + "/Trash";
        for (const QByteArray& info : trashedFrom(root)) {
            tree::removeAll(trash + "/files/" + info.chopped(10));
            tree::removeAll(trash + "/info/" + info);
        }
        tree::removeAll(FileSystem::encode(root));
        WindowFixture::TearDown();
    }

    // Runs `action` at the `nth` time the sort reaches `step`.
    void at(CopiedFiles::Step step, int nth, std::function<void(const QString& source)> action) {
        auto seen = std::make_shared<int>(0);
        watch.reset();
        watch.emplace(&CopiedFiles::setStepWatch,
                      [=](CopiedFiles::Step reached, const QString& source) {
                          if (reached == step && ++*seen == nth)
                              action(source);
                      });
    }
    std::optional<SeamGuard<CopiedFiles::StepWatch>> watch;

    // Files holding their own names' bytes, last written at noon on `day`.
    static void put(const QString& folder, const QStringList& names, const QDate& day) {
        for (const QString& name : names) {
            tree::writeFile(FileSystem::encode(folder + "/" + name), FileSystem::encode(name));
            ASSERT_TRUE(setModified(folder + "/" + name, QDateTime(day, QTime(12, 0))));
        }
    }

    static bool setModified(const QString& path, const QDateTime& when) {
        const struct timespec times[2] = {{0, UTIME_OMIT}, {time_t(when.toSecsSinceEpoch()), 0}};
        return ::utimensat(AT_FDCWD, FileSystem::encode(path).constData(), times, 0) == 0;
    }

    // The window shown (which brings the "Fichiers" page to the front) on `folder`.
    TForm1& startOn(const QString& folder) {
        TForm1& window = start();
        window.show();
        window.JvDirectoryEdit1->setDirectory(folder);
        return window;
    }

    // The file sort's question.
    static QString question(const QString& words, int count, const QString& folder,
                            const QString& note = {}) {
        return "RANGEMENT des FICHIERS\r\n\r\nVoulez-vous ranger par " + words +
               QString("\r\n\r\n les %1 \"Fichiers\" présents dans le dossier ").arg(count) +
               folder + "\r\n\r\n" + note;
    }

    // The sort button pressed and its question answered with OK.
    void sortConfirmed(TForm1& window) {
        boxes.answer(mrOk);
        window.Button1->click();
    }

    QStringList boxTexts() const {
        QStringList texts;
        for (const DialogRequest& box : boxes.shown)
            texts << box.text;
        return texts;
    }

    // After a pass, however it ended.
    static void expectIdle(const TForm1& window) {
        EXPECT_EQ(window.Button1->text(), "Ranger tout!");
        EXPECT_FALSE(window.Gauge1->isVisible());
        EXPECT_TRUE(window.Gauge1->isHidden());
        EXPECT_FALSE(window.SortRunning);
    }

    // The information files of the trash whose items came from `original`,
    // or from under it when it is a folder.
    static QList<QByteArray> trashedFrom(const QString& original) {
        const QByteArray trash = qgetenv("XDG_DATA_HOME") + "/Trash";
        const QByteArray path = FileSystem::encode(original);
        QList<QByteArray> found;
        for (const QByteArray& info : tree::names(trash + "/info")) {
            for (const QByteArray& line : tree::readAll(trash + "/info/" + info).split('\n')) {
                if (!line.startsWith("Path="))
                    continue;
                const QByteArray from = QByteArray::fromPercentEncoding(line.mid(5));
                if (from == path || from.startsWith(path + '/'))
                    found << info;
            }
        }
        return found;
    }

    // What the trash holds for the original path `original`, item by item:
    // each item has its information file naming where it came from.
    static QList<QByteArray> trashedContents(const QString& original) {
        const QByteArray trash = qgetenv("XDG_DATA_HOME") + "/Trash";
        QList<QByteArray> found;
        for (const QByteArray& info : trashedFrom(original))
            found << tree::readAll(trash + "/files/" + info.chopped(10));
        return found;
    }

    QString logs() const { return inbox + "/SORTIVANEPARDATE_LOG/"; }

    QString inbox;
};
