// What a write goes through: under a rule that refuses a link, no write of a
// file reads or changes what the link leads to.
#include "LinkRule.h"

#include "FileSystem.h"
#include "IniProfile.h"
#include "SafeFile.h"
#include "TreeFixture.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

#include <unistd.h>

namespace {

const QByteArray kOutside = "[A]\r\nx=1\r\n";

class LinkRuleTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(tmp.isValid()); }

    QByteArray at(const QString& relative) const {
        return FileSystem::encode(tmp.path() + "/" + relative);
    }

    static void plant(const QByteArray& target, const QByteArray& link) {
        ASSERT_EQ(::symlink(target.constData(), link.constData()), 0) << link.toStdString();
    }

    QTemporaryDir tmp;
};

// One write of a file at `path`, under `links`; true when it was made. An
// erasure has nothing to do where there is no file.
struct Write {
    const char* what;
    std::function<bool(const QString& path, LinkRule links)> run;
    bool doneWithoutFile = false;
};

const Write kWrites[] = {
    {"a value replaced",
     [](const QString& path, LinkRule links) {
         return IniProfile::writeString(path, "A", "x", "2", nullptr, IniDurability::Flushed,
                                        links);
     }},
    {"a section added",
     [](const QString& path, LinkRule links) {
         return IniProfile::writeString(path, "B", "y", "3", nullptr, IniDurability::Written,
                                        links);
     }},
    {"several values",
     [](const QString& path, LinkRule links) {
         return IniProfile::writeStrings(path, {{"A", "x", "2"}, {"B", "y", "3"}}, nullptr,
                                         IniDurability::Written, links);
     }},
    {"a value erased",
     [](const QString& path, LinkRule links) {
         return IniProfile::eraseStrings(path, {{"A", "x", {}}}, nullptr, IniDurability::Written,
                                         links);
     },
     true},
    {"a replacement",
     [](const QString& path, LinkRule links) {
         return SafeFile::replace(path, "new", nullptr, nullptr, IniDurability::Flushed, links);
     }},
    {"an append to the file as it stands",
     [](const QString& path, LinkRule links) {
         FileStamp stamp;
         SafeFile::stampOf(path, &stamp);
         return SafeFile::append(path, "more", stamp, nullptr, nullptr, links) ==
                SafeFile::AppendResult::Done;
     }},
};

// A link planted in the folder `work`, beside the folder `outside` that holds
// secret.ini; the file written is `file` in `work`. A link at the folder
// leaves no file there.
struct Planted {
    const char* what;
    LinkRule links;
    const char* file;
    std::function<void(const QByteArray& work, const QByteArray& outside)> plant;
    bool noFile = false;
};

TEST_F(LinkRuleTest, AWriteNeverGoesThroughALinkItsRuleRefuses) {
    const Planted cases[] = {
        {"the file, to an outside file", LinkRule::NotAtFile, "set.ini",
         [](const QByteArray& work, const QByteArray& outside) {
             plant(outside + "/secret.ini", work + "/set.ini");
         }},
        {"the file, to an outside file not there yet", LinkRule::NotAtFile, "set.ini",
         [](const QByteArray& work, const QByteArray& outside) {
             plant(outside + "/new.ini", work + "/set.ini");
         }},
        {"a log, to an outside file", LinkRule::NotAtFileNorFolder, "LOG/t.log",
         [](const QByteArray& work, const QByteArray& outside) {
             tree::makeDir(work + "/LOG");
             plant(outside + "/secret.ini", work + "/LOG/t.log");
         }},
        {"the log folder, to an outside folder", LinkRule::NotAtFileNorFolder, "LOG/secret.ini",
         [](const QByteArray& work, const QByteArray& outside) { plant(outside, work + "/LOG"); },
         true},
    };
    int n = 0;
    for (const Planted& c : cases) {
        for (const Write& w : kWrites) {
            SCOPED_TRACE(std::string(c.what) + ": " + w.what);
            const QString name = QString::number(++n);
            tree::makeDir(at(name));
            tree::makeDir(at(name + "/outside"));
            tree::makeDir(at(name + "/work"));
            tree::writeFile(at(name + "/outside/secret.ini"), kOutside);
            c.plant(at(name + "/work"), at(name + "/outside"));
            const tree::Snapshot before = tree::snapshot(at(name));

            EXPECT_EQ(w.run(tmp.path() + "/" + name + "/work/" + c.file, c.links),
                      c.noFile && w.doneWithoutFile);
            EXPECT_EQ(tree::snapshot(at(name)), before) << "outside, the link and the folder";
        }
    }
}

TEST_F(LinkRuleTest, AReadUnderARuleThatRefusesALinkFindsNothingBehindIt) {
    tree::writeFile(at("secret.ini"), kOutside);
    tree::makeDir(at("LOG"));
    plant(at("secret.ini"), at("LOG/t.log"));
    const QString log = tmp.path() + "/LOG/t.log";
    const QList<IniEntry> key = {{"A", "x", {}}};

    EXPECT_EQ(IniProfile::readStrings(log, key, LinkRule::NotAtFileNorFolder),
              QList<std::optional<QString>>{std::nullopt});
    EXPECT_EQ(IniProfile::readStrings(log, key), QList<std::optional<QString>>{QString("1")});
    QByteArray bytes;
    EXPECT_EQ(SafeFile::readAll(log, &bytes, nullptr, nullptr, LinkRule::NotAtFile),
              SafeFile::Presence::Linked);
    EXPECT_EQ(SafeFile::stampOf(log, nullptr, nullptr, LinkRule::NotAtFile),
              SafeFile::Presence::Linked);
    plant(at("LOG"), at("LINK"));
    EXPECT_EQ(SafeFile::stampOf(tmp.path() + "/LINK/x.log", nullptr, nullptr,
                                LinkRule::NotAtFileNorFolder),
              SafeFile::Presence::Missing)
        << "a link at the folder leaves no folder to hold the file";
}

TEST_F(LinkRuleTest, FoldersAboveTheRefusedNamesAreFollowed) {
    // The working folder itself may be reached through a link.
    tree::makeDir(at("real"));
    tree::makeDir(at("real/LOG"));
    plant(at("real"), at("work"));
    const QString log = tmp.path() + "/work/LOG/t.log";
    const LinkRule links = LinkRule::NotAtFileNorFolder;

    ASSERT_TRUE(
        IniProfile::writeString(log, "A", "x", "1", nullptr, IniDurability::Written, links));
    ASSERT_TRUE(
        IniProfile::writeString(log, "B", "y", "2", nullptr, IniDurability::Written, links));
    ASSERT_TRUE(
        IniProfile::writeString(log, "A", "x", "3", nullptr, IniDurability::Flushed, links));
    ASSERT_TRUE(
        IniProfile::eraseStrings(log, {{"B", "y", {}}}, nullptr, IniDurability::Written, links));
    EXPECT_EQ(tree::readAll(at("real/LOG/t.log")), "[A]\r\nx=3\r\n");
    EXPECT_EQ(IniProfile::readStrings(log, {{"A", "x", {}}}, links),
              QList<std::optional<QString>>{QString("3")});
    EXPECT_EQ(tree::names(at("real/LOG")), QList<QByteArray>{"t.log"}) << "no temporary file left";
}

} // namespace
