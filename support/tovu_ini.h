#pragma once

#include "Exception.h"
#include "IniDurability.h"
#include "IniProfile.h"
#include "LinkRule.h"

#include <QString>
#include <QStringList>

class QWidget;

// Settings file access, window position persistence, log tidying and the
// program-name routines. The window position lives in tovu_ini_Form.cpp and the
// log tidying in tovu_ini_Tidy.cpp.
//
// Every settings routine takes the settings file's path last; an empty path
// means the default settings file beside the program (GetDefaultIniPath).
// That file is the user's own and is written through links (SettingsLinks);
// any other settings file lies in a working folder that others may write to
// and is never written through a link at its own name: such a write fails as
// any failed write does, the link's target untouched. The log writes and the
// log tidying are told their rule by their callers.
// Failed writes raise EIniFileException, an unreadable stored window position
// raises EConvertError, and the log tidying raises EFOpenError or EFCreateError.

using TarrayOfString = QStringList;

// --- Program names ---------------------------------------------------------

// The program file's name without folder and extension, a to z upper-cased.
QString GetUpperExeName();
// The program's folder, ending in "/", in the letter case it has on disk.
QString GetExeFolder();
// The program file's name without folder and extension; a to z upper-cased
// only when UpperCase is set.
QString GetExeBaseName(bool UpperCase);
// The program's full path with its extension replaced by ".INI" (appended when
// it has none); empty when it cannot be worked out. Never raises.
QString GetDefaultIniPath();

// --- Values ----------------------------------------------------------------

// The links a write of the settings file IniPath may go through: every one
// for the default settings file, none at the file's own name for any other.
LinkRule SettingsLinks(const QString& IniPath);

// The settings are flushed to the device before the call returns; a sort log,
// written once per sorted file, may ask only for Written.
void WriteIniString(const QString& Section, const QString& Key, const QString& Value,
                    const QString& IniPath, IniDurability Durability = IniDurability::Flushed);
// Several values at once, in their order, as that many WriteIniString calls
// would store them, with one change of the file: all of them or none, through
// the links that Links allows.
void WriteIniEntries(const QList<IniEntry>& Entries, const QString& IniPath,
                     IniDurability Durability, LinkRule Links);
// The stored value (an empty one included), else Default; at most 2047 characters.
// The file is read through the links its writes go through (SettingsLinks).
QString ReadIniString(const QString& Section, const QString& Key, const QString& Default,
                      const QString& IniPath);
// Why the settings file IniPath cannot be read: no regular file (a named
// pipe, a device) or a file too large, in French, else the system's reason (a
// link that its rule does not follow gives ELOOP's). Empty when it can be read
// or is missing. Every read of such a file gives its default.
QString SettingsFileRefusal(const QString& IniPath);
void WriteIniInteger(const QString& Section, const QString& Key, int Value, const QString& IniPath);
// Stored as "1" or "0".
void WriteIniBool(const QString& Section, const QString& Key, bool Value, const QString& IniPath);
// True when the stored text is integer text other than 0; Default when it is
// missing or no integer text.
bool ReadIniBool(const QString& Section, const QString& Key, bool Default, const QString& IniPath);

// --- Window position -------------------------------------------------------

// Stores "left:top:width:height" under the window's objectName, in the section
// named after the program file: the top-left corner of the window with its
// frame, and the window's own width and height (the desktop's frame aside, as
// it is unknown until the window is shown).
void SaveFormPosition(const QWidget& Form, const QString& IniPath);
// Applies the stored position and size, pulled into the primary screen's
// available area: a left edge beyond its width is moved back, a negative top
// becomes 0, width and height are capped at the area's.
void RestoreFormPosition(QWidget& Form, const QString& IniPath);
// Text cut at every Delimiter; a last empty part is dropped.
void SplitToArray(const QString& Text, const QString& Delimiter, TarrayOfString& Parts);

// --- Log tidying -----------------------------------------------------------

// Each reads the file whole and, when its tidy changes any byte, writes it
// back whole; a tidy that gives the same bytes writes nothing. Each holds the
// file's lock from its read to its write and replaces the file only while it
// is still the one read (see LockedFile and SafeFile), so that no entry that
// another program writes meanwhile is lost. A file that a link the rule Links
// does not follow stands for is neither read nor written: a link at the
// file's name raises EFCreateError, and one at its folder's leaves no file to
// tidy, as a missing file does.

// Puts the sections of an INI-structured file in alphabetical order (letter
// case aside), each keeping its lines; lines before the first section stay on
// top, behind one added empty line.
void SortIniSections(const QString& Path, LinkRule Links = LinkRule::Follow);
// One empty line before each section line, runs of empty lines thinned, no
// empty line at the top; with AfterHeaderToo a line break after each header too.
void SeparateIniSections(const QString& Path, bool AfterHeaderToo,
                         LinkRule Links = LinkRule::Follow);
// The tidy a close gives a sort log: with SortSections, SortIniSections's,
// then SeparateIniSections's without AfterHeaderToo, in one read and at most
// one write. It leaves on the log a note of the log's stamp (see LockedFile),
// so that a log nobody changed since is passed over without being read; where
// the file system keeps no notes, the log is read and tidied again.
void TidyLog(const QString& Path, bool SortSections, LinkRule Links = LinkRule::Follow);
