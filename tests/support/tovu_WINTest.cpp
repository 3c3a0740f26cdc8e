/*
 * Sends a file in a temporary folder to the desktop trash with SendToRecycleBin and checks both
 * outcomes. A name with a leading dash and a line break must land in the trash's files folder with
 * its bytes intact and no dialog shown. A name too long to move must stay where it is, the call
 * must return false, and exactly one recorded box must name the path.
 */
#include "tovu_WIN.h"

#include "DialogRecorder.h"
#include "FileSystem.h"
#include "TreeFixture.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(RecycleRoutine, SendsTheFileToTheTrashOrLeavesItWithABox) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QByteArray trash = FileSystem::encode(qEnvironmentVariable("XDG_DATA_HOME")) + "/Trash";
    // The trash path expected below is only checked when the temporary folder shares the home's
    // device; otherwise the test is skipped.
    if (tree::deviceOf(FileSystem::encode(qEnvironmentVariable("HOME"))) !=
        tree::deviceOf(FileSystem::encode(tmp.path())))
        GTEST_SKIP() << "the temporary folder is not on the home's file system";

    const QString sorted = tmp.path() + QStringLiteral("/-sorted\nfile.txt");
    tree::writeFile(FileSystem::encode(sorted), "copied elsewhere first");
    DialogRecorder recorder;
    EXPECT_TRUE(SendToRecycleBin(sorted));
    EXPECT_FALSE(tree::exists(FileSystem::encode(sorted)));
    EXPECT_EQ(tree::readAll(trash + "/files/-sorted\nfile.txt"), "copied elsewhere first");
    EXPECT_TRUE(recorder.shown.isEmpty());

    // A 250-character name: the file keeps its bytes and the single recorded box, captioned in
    // French, quotes the full path.
    const QString tooLong = tmp.path() + '/' + QString(250, QLatin1Char('z'));
    tree::writeFile(FileSystem::encode(tooLong), "stays");
    EXPECT_FALSE(SendToRecycleBin(tooLong));
    EXPECT_EQ(tree::readAll(FileSystem::encode(tooLong)), "stays");
    ASSERT_EQ(recorder.shown.size(), 1);
    EXPECT_EQ(recorder.shown[0].caption, "Erreur");
    EXPECT_TRUE(recorder.shown[0].text.contains(tooLong));
}
