#pragma once

#include "CommandLine.h"
#include "DialogRecorder.h"
#include "ProgramPath.h"
#include "ShellOpenRecorder.h"
#include "TextFiles.h"
#include "Unit1.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

// A window that counts its settings saves.
class SaveCountingForm : public TForm1 {
public:
    void INI_SaveExecute(QObject* Sender) override {
        ++saves;
        TForm1::INI_SaveExecute(Sender);
    }
    int saves = 0;
};

// A temporary world for the main window: the program in <tmp>/bin, a working
// folder <tmp>/work with two visible files, a hidden one, two visible
// sub-folders and a hidden one; boxes and shell requests recorded.
class WindowFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        root = tmp.path();
        bin = root + "/bin";
        work = root + "/work";
        for (const char* folder : {"bin", "work/Photos", "work/Archives", "work/.cache"})
            ASSERT_TRUE(QDir(root).mkpath(QString::fromLatin1(folder)));
        program = bin + "/sortivanepardate";
        for (const QString& file :
             {program, work + "/a.txt", work + "/b.jpg", work + "/.hidden", work + "/Photos/p.jpg"})
            writeText(file, "x");
        defaultIni = program + ".INI";
        previousProgram_ = ProgramPath::filePath();
        ProgramPath::setForTesting(program);
        INI_File.clear();
        Flag_Stop = false;
    }

    void TearDown() override {
        form.reset();
        CommandLine::setArguments({QCoreApplication::applicationFilePath()});
        ProgramPath::setForTesting(previousProgram_);
        INI_File.clear();
    }

    // Starts the window as the program would be started with `arguments`.
    TForm1& start(const QStringList& arguments = {}) {
        CommandLine::setArguments(QStringList{program} + arguments);
        form = std::make_unique<TForm1>();
        return *form;
    }

    static void writeText(const QString& path, const QByteArray& text) {
        ASSERT_TRUE(textfiles::writeBytes(path, text)) << path.toStdString();
    }

    static QByteArray readText(const QString& path) { return textfiles::readBytes(path); }

    // The lines of a text file that are not empty, in order.
    static QStringList filledLines(const QString& path) {
        QStringList lines = QString::fromUtf8(readText(path)).split(QStringLiteral("\r\n"));
        lines.removeAll(QString());
        return lines;
    }

    QTemporaryDir tmp;
    QString root, bin, work, program, defaultIni;
    DialogRecorder boxes;
    ShellOpenRecorder shell;
    std::unique_ptr<TForm1> form;

private:
    QString previousProgram_;
};
