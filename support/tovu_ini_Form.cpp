// Window position persistence of the settings-file unit.
#include "tovu_ini.h"

#include "IntegerText.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace {

// --- Window geometry ---------------------------------------------------------
//
// A window stands where its frame's top-left corner is and is as large as its
// own area, without the frame the desktop adds. The frame is known only once
// the window is shown, while the position is restored before that: with these
// two measures, which can be read and set at any time, a window saved at close
// and restored at the next start comes back with the same four numbers instead
// of growing by its frame at every start.

int formLeft(const QWidget& form) {
    return form.x();
}

int formTop(const QWidget& form) {
    return form.y();
}

int formWidth(const QWidget& form) {
    return form.width();
}

int formHeight(const QWidget& form) {
    return form.height();
}

void setFormLeft(QWidget& form, int left) {
    form.move(left, form.y());
}

void setFormTop(QWidget& form, int top) {
    form.move(form.x(), top);
}

void setFormWidth(QWidget& form, int width) {
    form.resize(width, form.height());
}

void setFormHeight(QWidget& form, int height) {
    form.resize(form.width(), height);
}

QString positionText(const QWidget& form) {
    return QStringLiteral("%1:%2:%3:%4")
        .arg(formLeft(form))
        .arg(formTop(form))
        .arg(formWidth(form))
        .arg(formHeight(form));
}

QSize workArea() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry().size() : QSize();
}

} // namespace

// --- Window position ---------------------------------------------------------

void SaveFormPosition(const QWidget& Form, const QString& IniPath) {
    WriteIniString(GetExeBaseName(false), Form.objectName(), positionText(Form), IniPath);
}

void RestoreFormPosition(QWidget& Form, const QString& IniPath) {
    const QString stored =
        ReadIniString(GetExeBaseName(false), Form.objectName(), positionText(Form), IniPath);
    TarrayOfString parts;
    SplitToArray(stored, QStringLiteral(":"), parts);
    // A missing part reads as an empty one, which no integer text is.
    const auto part = [&parts](qsizetype i) {
        return i < parts.size() ? parts[i] : QString();
    };
    const QSize area = workArea();

    setFormLeft(Form, StrToInt(part(0)));
    if (formLeft(Form) > area.width())
        setFormLeft(Form, area.width() - formWidth(Form));
    setFormTop(Form, StrToInt(part(1)));
    if (formTop(Form) < 0)
        setFormTop(Form, 0);
    setFormWidth(Form, StrToInt(part(2)));
    if (formWidth(Form) > area.width())
        setFormWidth(Form, area.width());
    setFormHeight(Form, StrToInt(part(3)));
    if (formHeight(Form) > area.height())
        setFormHeight(Form, area.height());
}

void SplitToArray(const QString& Text, const QString& Delimiter, TarrayOfString& Parts) {
    Parts.clear();
    qsizetype start = 0;
    if (!Delimiter.isEmpty()) {
        for (qsizetype at = Text.indexOf(Delimiter); at >= 0; at = Text.indexOf(Delimiter, start)) {
            Parts.append(Text.mid(start, at - start));
            start = at + Delimiter.size();
        }
    }
    if (start < Text.size())
        Parts.append(Text.mid(start));
}
