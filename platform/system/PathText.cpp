#include "PathText.h"

namespace {

// Where the extension starts, or -1 when the text has none.
qsizetype extensionStart(const QString& text) {
    const qsizetype dot = text.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0 || dot < text.lastIndexOf(QLatin1Char('/')))
        return -1;
    return dot;
}

} // namespace

QString PathText::lastElement(const QString& path) {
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
    const int folded = QString::compare(a, b, Qt::CaseInsensitive);
    // "Photos" and "photos" are two entries on Linux: keep a stable order.
    return folded != 0 ? folded < 0 : a < b;
}
