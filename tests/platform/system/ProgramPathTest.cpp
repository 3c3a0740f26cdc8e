/*
 * Checks that ProgramPath::filePath gives the running executable, or the path set with
 * setForTesting until an empty string clears it. The placed path is restored at the end for later
 * tests.
 */
#include "ProgramPath.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <gtest/gtest.h>

TEST(ProgramPath, IsTheRunningExecutableUnlessPlacedForATest) {
    // The shared test entry places the program in a temporary folder.
    const QString placed = ProgramPath::filePath();
    ProgramPath::setForTesting(QString());
    const QString real = ProgramPath::filePath();
    EXPECT_EQ(real, QCoreApplication::applicationFilePath());
    EXPECT_TRUE(QFileInfo(real).isExecutable());

    ProgramPath::setForTesting("/tmp/elsewhere/Tri.bis.exe");
    EXPECT_EQ(ProgramPath::filePath(), "/tmp/elsewhere/Tri.bis.exe");
    ProgramPath::setForTesting(QString());
    EXPECT_EQ(ProgramPath::filePath(), real);
    ProgramPath::setForTesting(placed);
}
