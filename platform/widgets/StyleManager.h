#pragma once

#include <QString>
#include <QStringList>

// The program's visual styles: Qt style sheets built into the program,
// applied to the whole application by name.
//
// A style brings the whole look, text colours included: with its sheet it sets
// on the application the light palette its surfaces were drawn for, every
// colour role of every group, so that a dark desktop palette never puts light
// text on the style's light surfaces. Every text colour of that palette reaches
// 4.5:1 against the surfaces it is drawn on, disabled and placeholder texts
// included.
class StyleManager {
public:
    // The names of the styles built into the program.
    static QStringList styleNames();

    // Applies the style `name`, its sheet and its palette. When there is no
    // such style the look stays as it is and, if `showErrorDialog`, the error
    // box "Style '<name>' non trouvé" is shown. Returns whether the style was
    // applied.
    static bool trySetStyle(const QString& name, bool showErrorDialog = true);

    // The name of the style applied last; empty before any.
    static QString activeStyle();
};
