/*
 * Gives GoogleTest printers for QString, QStringList, QPoint and QDate, so a failed assertion
 * shows their text, for example "abc", {"a", "b"} or (3, 4).
 */
#pragma once

#include <QDate>
#include <QPoint>
#include <QString>
#include <QStringList>

#include <ostream>

// Readable Qt strings in GoogleTest failure messages.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QStringList& list, std::ostream* out) {
    *out << '{';
    // Every item is quoted and a comma goes before each but the first, so two items print as {"a",
    // "b"}.
    for (qsizetype i = 0; i < list.size(); ++i)
        *out << (i ? ", \"" : "\"") << list.at(i).toStdString() << '"';
    *out << '}';
}

inline void PrintTo(const QPoint& point, std::ostream* out) {
    *out << '(' << point.x() << ", " << point.y() << ')';
}

inline void PrintTo(const QDate& date, std::ostream* out) {
    *out << date.toString(Qt::ISODate).toStdString();
}
