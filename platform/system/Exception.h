#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

// The program's general exception: callers catch Exception& and show message().
//
// The subclasses name the failures that the settings, conversion and file
// routines let through to their callers; each builds its own French text.
class Exception : public std::exception {
public:
    explicit Exception(QString message);

    QString message() const { return message_; }
    const char* what() const noexcept override { return utf8_.constData(); }

private:
    QString message_;
    QByteArray utf8_;
};

// A settings or log file that could not be written.
class EIniFileException : public Exception {
public:
    using Exception::Exception;
    // "Impossible d'écrire dans <path>"
    static EIniFileException writeFailed(const QString& path);
    // The same for a write that failed for the system's `reason`, or for a
    // refusal's own: "Impossible d'écrire dans <path>" CR LF "<reason>".
    static EIniFileException writeFailed(const QString& path, const QString& reason);
};

// A text that is no valid value for the conversion asked of it.
class EConvertError : public Exception {
public:
    using Exception::Exception;
    // "''<text>'' n'est pas une valeur entière valide"
    static EConvertError invalidInteger(const QString& text);
};

// A file that could not be opened for reading.
class EFOpenError : public Exception {
public:
    using Exception::Exception;
    // "Impossible d'ouvrir le fichier "<path>". <reason>"
    static EFOpenError cannotOpen(const QString& path, const QString& reason);
};

// A file that could not be created or written over.
class EFCreateError : public Exception {
public:
    using Exception::Exception;
    // "Impossible de créer le fichier "<path>". <reason>"
    static EFCreateError cannotCreate(const QString& path, const QString& reason);
};
