/*
 * Cuts paths and names at their last "/" and ".", and orders names with a case-blind collator of
 * UserLocale::current(). The collator is kept per thread and rebuilt only when that locale
 * changes. Names the collator holds equal fall back to QString's own comparison, so the order is
 * total. sortNames builds each name's sort key once, sorts indices by those keys, then moves the
 * names into that order.
 */
#include "PathText.h"

#include "UserLocale.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>
#include <numeric>
#include <vector>

namespace {

QCollator caseBlindCollator(const QLocale& locale) {
    QCollator collator(locale);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

// A collator is costly to build and a sort compares many times: keep one per
// thread, built anew only when the default locale has changed.
const QCollator& nameCollator() {
    thread_local QLocale locale = UserLocale::current();
    thread_local QCollator collator = caseBlindCollator(locale);
    const QLocale current = UserLocale::current();
    if (current != locale) {
        locale = current;
        collator = caseBlindCollator(current);
    }
    return collator;
}

// Where the extension starts, or -1 when the text has none.
qsizetype extensionStart(const QString& text) {
    const qsizetype dot = text.lastIndexOf(QLatin1Char('.'));
    // A dot at -1 (none) or at 0 (a leading dot) gives no extension; for "a.b/c" the dot at 1
    // stands before the "/" at 3, so there is none, while "a/b.c" gives ".c" from 3.
    if (dot <= 0 || dot < text.lastIndexOf(QLatin1Char('/')))
        return -1;
    return dot;
}

} // namespace

QString PathText::lastElement(const QString& path) {
    // With no "/", lastIndexOf gives -1, so +1 gives 0: lastElement keeps the whole text and
    // folderPart returns an empty string.
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QString PathText::folderPart(const QString& path) {
    return path.left(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QString PathText::withTrailingSlash(const QString& path) {
    return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}

QString PathText::withoutTrailingSlash(const QString& path) {
    QString p = path;
    // Stops at one character, so "/" and "///" both end as "/".
    while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1);
    return p;
}

QString PathText::withoutExtension(const QString& text) {
    const qsizetype dot = extensionStart(text);
    return dot < 0 ? text : text.left(dot);
}

QString PathText::extension(const QString& text) {
    const qsizetype dot = extensionStart(text);
    return dot < 0 ? QString() : text.mid(dot);
}

bool PathText::nameLess(const QString& a, const QString& b) {
    const int collated = nameCollator().compare(a, b);
    return collated != 0 ? collated < 0 : a < b;
}

void PathText::sortNames(QStringList& names) {
    const QCollator& collator = nameCollator();
    std::vector<QCollatorSortKey> keys;
    keys.reserve(size_t(names.size()));
    for (const QString& name : std::as_const(names))
        keys.push_back(collator.sortKey(name));
    std::vector<qsizetype> order(size_t(names.size()));
    std::iota(order.begin(), order.end(), qsizetype(0));
    // Indices are sorted, not names, so each key stays tied to its name; ties break on the
    // characters, as in nameLess.
    std::sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        const int collated = keys[size_t(a)].compare(keys[size_t(b)]);
        return collated != 0 ? collated < 0 : names[a] < names[b];
    });
    QStringList sorted;
    sorted.reserve(names.size());
    for (const qsizetype i : order)
        sorted.append(std::move(names[i]));
    names = std::move(sorted);
}
