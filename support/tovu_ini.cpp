/*
 * Settings-file access through IniProfile, plus program-name helpers built on ProgramPath. Each
 * settings call turns an empty path into the default INI beside the program and works out the link
 * rule from the resolved path. A failed write becomes an EIniFileException carrying IniProfile's
 * reason.
 */
#include "tovu_ini.h"

#include "IniProfile.h"
#include "IntegerText.h"
#include "PathText.h"
#include "ProgramPath.h"

namespace {

// A read gives back at most this many characters of a value (or of the default).
constexpr qsizetype kMaxReadLength = 2047;

QString settingsPath(const QString& path) {
    return path.isEmpty() ? GetDefaultIniPath() : path;
}

// Only a to z change, so accented letters keep their case, unlike with QString::toUpper.
QString upperAscii(QString text) {
    for (QChar& c : text) {
        if (c >= u'a' && c <= u'z')
            c = QChar(char16_t(c.unicode() - 'a' + 'A'));
    }
    return text;
}

} // namespace

// --- Program names -----------------------------------------------------------

QString GetUpperExeName() {
    return GetExeBaseName(true);
}

QString GetExeFolder() {
    return PathText::withTrailingSlash(PathText::folderPart(ProgramPath::filePath()));
}

QString GetExeBaseName(bool UpperCase) {
    const QString name = PathText::withoutExtension(PathText::lastElement(ProgramPath::filePath()));
    return UpperCase ? upperAscii(name) : name;
}

QString GetDefaultIniPath() {
    // Any exception raised while working out the program path gives an empty path instead.
    try {
        const QString program = ProgramPath::filePath();
        if (program.isEmpty())
            return {};
        // /opt/tool/sorter.bin becomes /opt/tool/sorter.INI.
        return PathText::withoutExtension(program) + QLatin1String(".INI");
    } catch (...) {
        return {};
    }
}

// --- Values ------------------------------------------------------------------

LinkRule SettingsLinks(const QString& IniPath) {
    // The comparison is on the exact text, so the default file named by another spelling of its
    // path gets NotAtFile.
    return settingsPath(IniPath) == GetDefaultIniPath() ? LinkRule::Follow : LinkRule::NotAtFile;
}

void WriteIniString(const QString& Section, const QString& Key, const QString& Value,
                    const QString& IniPath, IniDurability Durability) {
    const QString path = settingsPath(IniPath);
    QString reason;
    // The link rule comes from the resolved path, so an empty IniPath and the default path's own
    // text both follow links.
    if (!IniProfile::writeString(path, Section, Key, Value, &reason, Durability,
                                 SettingsLinks(path)))
        throw EIniFileException::writeFailed(path, reason);
}

void WriteIniEntries(const QList<IniEntry>& Entries, const QString& IniPath,
                     IniDurability Durability, LinkRule Links) {
    const QString path = settingsPath(IniPath);
    QString reason;
    // Unlike WriteIniString, the caller chooses Links here.
    if (!IniProfile::writeStrings(path, Entries, &reason, Durability, Links))
        throw EIniFileException::writeFailed(path, reason);
}

QString ReadIniString(const QString& Section, const QString& Key, const QString& Default,
                      const QString& IniPath) {
    const QString path = settingsPath(IniPath);
    // The cut applies to the default too: a 3000-character Default comes back as its first 2047.
    return IniProfile::readString(path, Section, Key, Default, SettingsLinks(path))
        .left(kMaxReadLength);
}

QString SettingsFileRefusal(const QString& IniPath) {
    const QString path = settingsPath(IniPath);
    QString reason;
    if (IniProfile::readable(path, &reason, SettingsLinks(path)))
        return {};
    return reason;
}

void WriteIniInteger(const QString& Section, const QString& Key, int Value,
                     const QString& IniPath) {
    WriteIniString(Section, Key, QString::number(Value), IniPath);
}

void WriteIniBool(const QString& Section, const QString& Key, bool Value, const QString& IniPath) {
    WriteIniString(Section, Key, Value ? QStringLiteral("1") : QStringLiteral("0"), IniPath);
}

bool ReadIniBool(const QString& Section, const QString& Key, bool Default, const QString& IniPath) {
    int value = 0;
    // "1" or "-3" gives true and "0" false; "yes" falls back to Default.
    if (!TryStrToInt(ReadIniString(Section, Key, QString(), IniPath), value))
        value = Default ? 1 : 0;
    return value != 0;
}
