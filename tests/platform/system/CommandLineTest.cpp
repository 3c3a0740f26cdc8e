#include "CommandLine.h"

#include "FileSystem.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// The shared test entry hands every test a command line of its own; these
// tests look behind it and put it back.
class CommandLineTest : public ::testing::Test {
protected:
    void SetUp() override { CommandLine::setArguments({}); }
    void TearDown() override {
        CommandLine::setSystemArguments(0, nullptr);
        CommandLine::setArguments({QCoreApplication::applicationFilePath()});
    }
};

} // namespace

TEST_F(CommandLineTest, WithoutHandOverTheArgumentsAreThoseTheProcessStartedWith) {
    QStringList fromStart;
    for (int i = 0; !CommandLine::paramStr(i).isEmpty(); ++i)
        fromStart << CommandLine::paramStr(i);
    // The test framework has taken its own options out of the application's
    // list, but not out of those the process started with.
    const QStringList kept = QCoreApplication::arguments();
    ASSERT_FALSE(kept.isEmpty());
    EXPECT_EQ(fromStart.value(0), kept.value(0));
    auto next = fromStart.cbegin();
    for (const QString& argument : kept) {
        next = std::find(next, fromStart.cend(), argument);
        ASSERT_NE(next, fromStart.cend()) << argument.toStdString();
        ++next;
    }
}

TEST_F(CommandLineTest, AnArgumentKeepsItsExactBytes) {
    const char* const argv[] = {"/opt/tri/sortivanepardate", "/home/u/caf\x82",
                                "/home/u/caf\xEF\xBF\xBD"};
    CommandLine::setSystemArguments(3, argv);
    EXPECT_EQ(FileSystem::encode(CommandLine::paramStr(1)), "/home/u/caf\x82");
    EXPECT_EQ(FileSystem::encode(CommandLine::paramStr(2)), "/home/u/caf\xEF\xBF\xBD");
    EXPECT_NE(CommandLine::paramStr(1), CommandLine::paramStr(2));
    EXPECT_EQ(CommandLine::paramStr(3), QString());

    // A command line given by a test still comes first.
    CommandLine::setArguments({"prog", "/test"});
    EXPECT_EQ(CommandLine::paramStr(1), "/test");
    CommandLine::setArguments({});
    EXPECT_EQ(FileSystem::encode(CommandLine::paramStr(1)), "/home/u/caf\x82");
}
