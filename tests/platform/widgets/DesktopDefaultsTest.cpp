/*
 * Checks that the standard context menu Qt builds for a line edit carries French captions.
 */
#include "DesktopDefaults.h"
#include "QtPrinters.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>

#include <gtest/gtest.h>

#include <memory>

// The shared test entry applies the desktop defaults as the program does.
TEST(DesktopDefaults, QtsOwnEditMenuSpeaksFrench) {
    QLineEdit edit;
    const std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    QStringList captions;
    for (const QAction* item : menu->actions()) {
        // Separators have no caption. For the other items, mnemonic ampersands and the shortcut
        // text after a tab are dropped.
        if (!item->isSeparator())
            captions.append(item->text().remove('&').section('\t', 0, 0));
    }
    EXPECT_EQ(captions, QStringList({"Annuler", "Rétablir", "Couper", "Copier", "Coller",
                                     "Supprimer", "Tout sélectionner"}));
}
