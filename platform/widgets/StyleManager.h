#pragma once

#include <QString>
#include <QStringList>

// The program's visual styles: Qt style sheets built into the program,
// applied to the whole application by name.
class StyleManager {
public:
    // The names of the styles built into the program.
    static QStringList styleNames();

    // Applies the style `name`. When there is no such style the look stays as
    // it is and, if `showErrorDialog`, the error box "Style '<name>' non
    // trouvé" is shown. Returns whether the style was applied.
    static bool trySetStyle(const QString& name, bool showErrorDialog = true);

    // The name of the style applied last; empty before any.
    static QString activeStyle();
};
