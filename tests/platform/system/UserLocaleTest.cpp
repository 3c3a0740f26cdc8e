/*
 * Checks that UserLocale::current follows Qt's default locale, and falls back to French formatting
 * when that default is the C locale.
 */
#include "UserLocale.h"

#include <QDate>
#include <QScopeGuard>

#include <gtest/gtest.h>

TEST(UserLocale, IsTheUsersOrFrenchWhereNoLanguageIsSet) {
    // Restores the system default even when an expectation fails.
    const auto restore = qScopeGuard([] { QLocale::setDefault(QLocale::system()); });
    QLocale::setDefault(QLocale(QLocale::Swedish, QLocale::Sweden));
    EXPECT_EQ(UserLocale::current().language(), QLocale::Swedish);
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(UserLocale::current().language(), QLocale::French);
    EXPECT_EQ(UserLocale::current().dayName(4), "jeudi");
    EXPECT_EQ(UserLocale::current().toString(QDate(2024, 3, 7), QLocale::ShortFormat),
              "07/03/2024");
}
